// The CVT_ opcodes: between the numeric types, and from each of them to and from String and Variant.
#include <string>
#include <utility>

#include "engine/core/interpreter/opcodes/variants.h"
#include "engine/core/interpreter/translator.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/core/values/text_conversion.h"
#include "engine/core/values/variant.h"

namespace kx::interpreter {
namespace {

template <VarType type>
struct StorageOf {
    using Type = double;
};
template <>
struct StorageOf<VarType::Integer> {
    using Type = int16_t;
};
template <>
struct StorageOf<VarType::Long> {
    using Type = int32_t;
};
template <>
struct StorageOf<VarType::Single> {
    using Type = float;
};
template <>
struct StorageOf<VarType::Currency> {
    using Type = Currency;
};

/// The C++ type of a numeric type's values.
template <VarType type>
using Storage = typename StorageOf<type>::Type;

template <class From, class To>
struct Convert {
    template <Mode mode>
    static void run(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
        Error status;
        {
            To result;
            status = ConvertNumber(result, Read<From, mode>(step->a, frame));
            if (!Failed(status)) [[likely]]
                Write<To>(step->c, frame, result);
        }
        if (Failed(status)) [[unlikely]]
            return Fail(step, thread, status);
        return Continue(step + 1, frame, top, thread);
    }
};

template <class From, class To>
void TranslateNumberToNumber(Translator& translator) {
    if constexpr (!std::is_same_v<From, To>) {
        const Value value = translator.take(sizeof(From));
        To folded{};
        if (value.mode() == Mode::Immediate && !Failed(ConvertNumber(folded, Load<From>(&value.field.bits)))) {
            Value result = Value::Immediate(0, SlotSizeFor(sizeof(To)));
            // An Integer fills its slot with its sign.
            using Slot = std::conditional_t<std::is_same_v<To, int16_t>, int32_t, To>;
            Store<Slot>(&result.field.bits, folded);
            return translator.push(result);
        }
        translator.produce(sizeof(To), FormFor<Convert<From, To>>(value.mode()), value.field);
        translator.keepsText();
    }
}

// To and from String. These handlers end by returning to the driver, which goes on from the published registers.

template <VarType from>
void NumberToString(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    const auto number = Read<Storage<from>, Mode::Frame>(step->a, frame);
    auto& result = At<StringDescr>(step->c.place, frame);
    if constexpr (from == VarType::Date) {
        std::string text;
        thread.check(DateToText(thread, text, number));
        AssignStringDescr(thread, result, text);
    } else {
        AssignStringDescr(thread, result, NumberToText(number));
    }
}

template <VarType to>
void StringToNumber(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    const std::string_view text = TextOf(At<StringDescr>(step->a.place, frame));
    Storage<to> number{};
    if constexpr (to == VarType::Date) {
        thread.check(TextToDate(thread, number, text));
    } else {
        thread.check(RunTimeErrorOf(TextToNumber(number, text)));
    }
    Write(step->c, frame, number);
}

// To and from Variant.

template <VarType type>
KX_INLINE Variant VariantOf(Storage<type> number) {
    if constexpr (type == VarType::Integer) return Variant::ofInteger(number);
    if constexpr (type == VarType::Long) return Variant::ofLong(number);
    Variant variant = Variant::ofType(type);
    Store<Storage<type>>(&variant.value, number);
    return variant;
}

[[gnu::noinline]] void ReplaceAndYield(const Step* step, std::byte* frame, std::byte* top, moxThread& thread,
                                       Variant value) {
    Publish(step, top, thread);
    ReplaceVariant(thread, At<Variant>(step->c.place, frame), value);
    YieldAfterCall(thread);
}

/// With `assigns` the destination is a variable, which may own something; without, scratch space.
template <VarType from, bool assigns>
struct NumberToVariant {
    template <Mode mode>
    static void run(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
        const Variant value = VariantOf<from>(Read<Storage<from>, mode>(step->a, frame));
        auto& destination = At<Variant>(step->c.place, frame);
        if (assigns && destination.holdsResource()) [[unlikely]]
            return ReplaceAndYield(step, frame, top, thread, value);
        destination = value;
        return Continue(step + 1, frame, top, thread);
    }
};

template <VarType from>
void TranslateNumberToVariant(Translator& translator) {
    const Value value = translator.take(sizeof(Storage<from>));
    if (value.mode() == Mode::Immediate) {
        void* const constant = translator.constant(sizeof(Variant));
        Store<Variant>(constant, VariantOf<from>(Load<Storage<from>>(&value.field.bits)));
        translator.push(Value::Private(AtAddress(constant), Value::kVariantSize));
        return translator.notesNoObject();
    }
    translator.produce(Value::kVariantSize, FormFor<NumberToVariant<from, false>>(value.mode()), value.field, {},
                       FormFor<NumberToVariant<from, true>>(value.mode()));
    translator.keepsText();
    translator.notesNoObject();
}

template <VarType to>
[[gnu::noinline]] void AnyVariantToNumber(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    const Variant result = Converted(thread, At<Variant>(step->a.place, frame), to);
    Write(step->c, frame, Load<Storage<to>>(&result.value));
    YieldAfterCall(thread);
}

template <VarType to>
void VariantToNumber(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    const auto& source = At<Variant>(step->a.place, frame);
    Error status = Error::TypeMismatch;
    {
        Storage<to> result{};
        switch (source.varType()) {
            case VarType::Integer: status = ConvertNumber(result, source.value.integer); break;
            case VarType::Long: status = ConvertNumber(result, source.value.longInteger); break;
            case VarType::Double: status = ConvertNumber(result, source.value.real); break;
            default: break;
        }
        if (!Failed(status)) Write(step->c, frame, result);
    }
    if (Failed(status)) return AnyVariantToNumber<to>(step, frame, top, thread);
    return Continue(step + 1, frame, top, thread);
}

void VariantToCondition(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    if (!At<Variant>(step->a.place, frame).is(VarType::Null)) {
        return VariantToNumber<VarType::Integer>(step, frame, top, thread);
    }
    Write<int16_t>(step->c, frame, kFalse);
    return Continue(step + 1, frame, top, thread);
}

void VariantToString(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    const auto& source = At<Variant>(step->a.place, frame);
    auto& result = At<StringDescr>(step->c.place, frame);
    // Lent text is read back here when a String argument is copied back after the builtin that was lent it.
    if (source.hasText()) return AssignStringDescr(thread, result, source.anyText());
    const ScopedVariant text{thread, Converted(thread, source, VarType::String)};
    AssignStringDescr(thread, result, text.text());
    YieldAfterCall(thread);
}

template <VarType from, VarType to>
void Translate(Translator& translator) {
    using enum VarType;
    if constexpr (to == String) {
        const Place temporary = translator.placeOf(0);
        if constexpr (from == Variant) {
            const Value variant = translator.takeVariant();
            translator.assignTemporary(temporary, sizeof(StringDescr), VariantToString, variant.field);
            // Only a Variant that holds an object runs code of a script to give its text.
            if (variant.holdsNoObject) translator.remakesText(temporary);
        } else {
            const Value number = translator.inFrame(translator.take(sizeof(Storage<from>)));
            translator.assignTemporary(temporary, sizeof(StringDescr), NumberToString<from>, number.field);
            translator.remakesText(temporary);
        }
        translator.push(Value::AddressOf(temporary));
    } else if constexpr (from == String && to == Variant) {
        const Place temporary = translator.placeOf(0);
        translator.assignTemporary(temporary, Value::kVariantSize, StringToVariant, FieldOf(translator.takeAddress()));
        translator.push(Value::Private(temporary, Value::kVariantSize));
        translator.notesNoObject();
    } else if constexpr (from == String) {
        translator.produce(sizeof(Storage<to>), StringToNumber<to>, FieldOf(translator.takeAddress()));
    } else if constexpr (from == Variant) {
        const Value variant = translator.takeVariant();
        translator.produce(sizeof(Storage<to>), VariantToNumber<to>, variant.field);
        if (variant.holdsNoObject) translator.keepsText();
    } else if constexpr (to == Variant) {
        TranslateNumberToVariant<from>(translator);
    } else {
        TranslateNumberToNumber<Storage<from>, Storage<to>>(translator);
    }
}

using enum Op;

constexpr std::array kTypes = {VarType::Integer,  VarType::Long, VarType::Single, VarType::Double,
                               VarType::Currency, VarType::Date, VarType::String, VarType::Variant};

/// A row for each source and a column for each target, both in the order of kTypes.
// clang-format off
constexpr Op kOpcodes[kTypes.size()][kTypes.size()] = {
    {NOP,       CVT_I_L,   CVT_I_F,   CVT_I_D,   CVT_I_C,   CVT_I_DT,   CVT_I_STR,  CVT_I_V},
    {CVT_L_I,   NOP,       CVT_L_F,   CVT_L_D,   CVT_L_C,   CVT_L_DT,   CVT_L_STR,  CVT_L_V},
    {CVT_F_I,   CVT_F_L,   NOP,       CVT_F_D,   CVT_F_C,   CVT_F_DT,   CVT_F_STR,  CVT_F_V},
    {CVT_D_I,   CVT_D_L,   CVT_D_F,   NOP,       CVT_D_C,   CVT_D_DT,   CVT_D_STR,  CVT_D_V},
    {CVT_C_I,   CVT_C_L,   CVT_C_F,   CVT_C_D,   NOP,       CVT_C_DT,   CVT_C_STR,  CVT_C_V},
    {CVT_DT_I,  CVT_DT_L,  CVT_DT_F,  CVT_DT_D,  CVT_DT_C,  NOP,        CVT_DT_STR, CVT_DT_V},
    {CVT_STR_I, CVT_STR_L, CVT_STR_F, CVT_STR_D, CVT_STR_C, CVT_STR_DT, NOP,        CVT_STR_V},
    {CVT_V_I,   CVT_V_L,   CVT_V_F,   CVT_V_D,   CVT_V_C,   CVT_V_DT,   CVT_V_STR,  NOP},
};
// clang-format on

using Translations = std::array<void (*)(Translator&), kOpcodeCount>;

template <size_t cell>
constexpr void EnterCell(Translations& translations) {
    constexpr size_t kFrom = cell / kTypes.size();
    constexpr size_t kTo = cell % kTypes.size();
    if constexpr (kFrom != kTo) {
        translations[static_cast<size_t>(kOpcodes[kFrom][kTo])] = Translate<kTypes[kFrom], kTypes[kTo]>;
    }
}

template <size_t... cells>
constexpr Translations MakeTranslations(std::index_sequence<cells...>) {
    Translations translations{};
    (EnterCell<cells>(translations), ...);
    return translations;
}

/// By opcode; null for those that are no conversion.
constexpr Translations kTranslations = MakeTranslations(std::make_index_sequence<kTypes.size() * kTypes.size()>{});

}  // namespace

void StringToVariant(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    const std::string_view text = TextOf(At<StringDescr>(step->a.place, frame));
    const Error status = SetVariantText(thread, At<Variant>(step->c.place, frame), text);
    if (!thread.hasPendingError()) thread.check(status);
    YieldAfterCall(thread);
}

namespace {

/// What the temporary held is released before the text is looked at: releasing an object may run code of the host,
/// which may give the String another text and free the one it had.
[[gnu::noinline]] void ReleaseAndLendText(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    auto& temporary = At<Variant>(step->c.place, frame);
    ReplaceVariant(thread, temporary, Variant::ofType(VarType::Empty));
    temporary = Variant::ofLentText(TextOf(At<StringDescr>(step->a.place, frame)));
    YieldAfterCall(thread);
}

}  // namespace

void LendTextToVariant(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    auto& temporary = At<Variant>(step->c.place, frame);
    if (temporary.holdsResource()) [[unlikely]]
        return ReleaseAndLendText(step, frame, top, thread);
    temporary = Variant::ofLentText(TextOf(At<StringDescr>(step->a.place, frame)));
    return Continue(step + 1, frame, top, thread);
}

bool TranslateConversions(Translator& translator, Op op) {
    if (op == OP_CVT_V_I_FORIF) {
        const Value variant = translator.takeVariant();
        translator.produce(sizeof(int16_t), VariantToCondition, variant.field);
        if (variant.holdsNoObject) translator.keepsText();
        return true;
    }
    const auto translate = kTranslations[static_cast<size_t>(op)];
    if (translate != nullptr) translate(translator);
    return translate != nullptr;
}

}  // namespace kx::interpreter
