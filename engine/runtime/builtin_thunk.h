// Turns a plain function into the handler of a catalogue entry: its parameter types say how the stack is unpacked,
// and the compiler checks them against the entry.
//
//     first, if wanted     Context& or moxThread&
//     a number             int16_t, int32_t, float, double, Currency; by reference, NumberTarget<T>
//     a String             std::string_view, or StringDescr& to change it; char* for a fixed-length one's data
//     a Variant            const Variant&, or Variant& to change it
//     anything else        a reference to what its address leads to
//
// The result is a number, a bool, an owned Variant, a PlainVariant (one that by its type holds no object), or a text
// (anything that converts to std::string_view, or has size() and copyTo()). One function serves both forms of a string
// builtin: its text goes into whichever result the entry has, and where it takes a text for the entry's Variant, Null
// gives Null and anything else is converted.
#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/instance/thread.h"
#include "engine/core/symbols/builtin_table.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/runtime/arguments.h"

namespace kx::runtime {
namespace thunk {

constexpr size_t kSlotBytes = 4;

template <class T>
constexpr bool kIsNumber = std::is_arithmetic_v<T> || std::is_same_v<T, Currency>;

template <class T>
constexpr size_t kStackBytes = kIsNumber<T> && sizeof(T) > kSlotBytes ? sizeof(T) : kSlotBytes;

template <class T>
constexpr TypeCode kCodeOf = std::is_same_v<T, int32_t>    ? TypeCode::Long
                             : std::is_same_v<T, float>    ? TypeCode::Single
                             : std::is_same_v<T, double>   ? TypeCode::Double
                             : std::is_same_v<T, Currency> ? TypeCode::Currency
                                                           : TypeCode::Integer;

template <class T>
T& Referent(const std::byte* slot) {
    return *PointerAt<T>(Load<uint32_t>(slot));
}

inline Variant VariantAt(const std::byte* slot) {
    const Variant& variant = Referent<Variant>(slot);
    return variant.isByReference() ? Dereferenced(variant) : variant;
}

/// The argument for a parameter of type T, where the entry has one of type kDeclared.
template <class T, TypeCode kDeclared>
struct Argument {
    static constexpr bool kIsVariantText = std::is_same_v<T, std::string_view> && kDeclared == TypeCode::Variant;

    static bool isNullText(const std::byte* slot) { return kIsVariantText && VariantAt(slot).is(VarType::Null); }

    static decltype(auto) load([[maybe_unused]] Context& context, const std::byte* slot) {
        if constexpr (kIsNumber<T>) {
            static_assert(kCodeOf<T> == kDeclared);
            return Load<T>(slot);
        } else if constexpr (kIsVariantText) {
            return ArgumentText{context, VariantAt(slot)};
        } else if constexpr (std::is_same_v<T, std::string_view>) {
            static_assert(kDeclared == TypeCode::String);
            return TextOf(Referent<StringDescr>(slot));
        } else if constexpr (std::is_same_v<T, const Variant&>) {
            static_assert(kDeclared == TypeCode::Variant);
            return VariantAt(slot);
        } else if constexpr (std::is_reference_v<T>) {
            return Referent<std::remove_reference_t<T>>(slot);
        } else {
            return T{PointerAt<char>(Load<uint32_t>(slot))};
        }
    }
};

/// Room for `length` characters in an empty temporary. Null will do for none.
char* AllocateText(Context& context, StringDescr& result, size_t length);
char* AllocateText(Context& context, Variant& result, size_t length);

template <class Temporary, class Text>
void StoreText(Context& context, Temporary& result, const Text& text) {
    if constexpr (std::is_convertible_v<Text, std::string_view>) {
        const std::string_view view = text;
        view.copy(AllocateText(context, result, view.size()), view.size());
    } else if (char* characters = AllocateText(context, result, text.size())) {
        text.copyTo(characters);
    }
}

template <TypeCode kDeclared, class T>
void StoreResult(Context& context, std::byte* argumentsStart, const T& value) {
    std::byte* slot = argumentsStart - kStackBytes<T>;
    if constexpr (kIsNumber<T>) {
        static_assert(kCodeOf<T> == kDeclared);
        if constexpr (std::is_integral_v<T>) {
            Store<int32_t>(slot, std::is_same_v<T, bool> ? -int32_t{value} : value);
        } else {
            Store<T>(slot, value);
        }
    } else if constexpr (std::is_same_v<T, Variant>) {
        static_assert(kDeclared == TypeCode::Variant);
        ReplaceVariant(context, Referent<Variant>(slot), value);
    } else {
        static_assert(kDeclared == TypeCode::String || kDeclared == TypeCode::Variant);
        StoreText(context, Referent<std::conditional_t<kDeclared == TypeCode::String, StringDescr, Variant>>(slot),
                  value);
    }
}

/// What StoreResult is given for a result: a PlainVariant goes in as the Variant that it is.
template <class T>
const T& Stored(const T& result) {
    return result;
}

inline const Variant& Stored(const PlainVariant& result) {
    return result.variant();
}

template <BuiltinId kId, auto kFunction, bool kTakesThread, class... Parameters>
class Call {
public:
    static void run(moxThread& thread, std::byte* areaEnd) {
        unpack(thread, areaEnd, std::index_sequence_for<Parameters...>{});
    }

    /// Whether it reads every Variant argument as a text, which may then be lent.
    static constexpr bool readsVariantsAsText() {
        return []<size_t... kAt>(std::index_sequence<kAt...>) {
            return ((declaredType(kAt) != TypeCode::Variant || std::is_same_v<Parameters, std::string_view>)&&...);
        }
        (std::index_sequence_for<Parameters...>{});
    }

    /// Whether it reads nothing but numbers, Strings and Variants, and writes nothing but its result, so that it runs
    /// no code of a script or host unless one of its Variants holds an object, which is then asked for its value.
    static constexpr bool readsValuesOnly() {
        return kResult != TypeCode::NoValue&&[]<size_t... kAt>(std::index_sequence<kAt...>) {
            return ((kIsNumber<Parameters> || std::is_same_v<Parameters, std::string_view> ||
                     std::is_same_v<Parameters, const Variant&>)&&...);
        }
        (std::index_sequence_for<Parameters...>{});
    }

    /// The slots of its Variant arguments, as BuiltinReach::variantSlots has them.
    static constexpr uint32_t variantSlots() {
        return []<size_t... kAt>(std::index_sequence<kAt...>) {
            return (uint32_t{0} | ... |
                    (declaredType(kAt) == TypeCode::Variant ? uint32_t{1} << ((kDepths[kAt] - kSlotBytes) / kSlotBytes)
                                                            : 0));
        }
        (std::index_sequence_for<Parameters...>{});
    }

private:
    static constexpr const BuiltinEntry& kEntry = builtin_table::kEntries[static_cast<size_t>(kId)];
    static constexpr TypeCode kResult = TypeHandle::fromBits(kEntry.resultType).code();
    static_assert((kSlotBytes + ... + kStackBytes<Parameters>) == kEntry.frameBytes);

    static constexpr TypeCode declaredType(size_t position) {
        if (TypeHandle::fromBits(kEntry.types[0]).is(TypeCode::Context)) ++position;
        return position < kEntry.typeCount ? TypeHandle::fromBits(kEntry.types[position]).code() : TypeCode::Integer;
    }

    /// How far below the end of the argument area each argument starts.
    static constexpr auto kDepths = [] {
        std::array<size_t, sizeof...(Parameters)> depths{kStackBytes<Parameters>...};
        size_t depth = kSlotBytes;
        for (size_t& each : depths) each = depth += each;
        return depths;
    }();

    template <size_t... kAt>
    static void unpack(moxThread& thread, std::byte* areaEnd, std::index_sequence<kAt...>) {
        std::byte* start = areaEnd - kEntry.frameBytes;
        if constexpr (kResult == TypeCode::Variant) {
            if ((Argument<Parameters, declaredType(kAt)>::isNullText(areaEnd - kDepths[kAt]) || ...)) {
                return StoreResult<kResult>(thread, start, Variant::ofType(VarType::Null));
            }
        }
        finish(thread, start, Argument<Parameters, declaredType(kAt)>::load(thread, areaEnd - kDepths[kAt])...);
    }

    /// The arguments outlive the result, which may be a view of one of them.
    static void finish(moxThread& thread, [[maybe_unused]] std::byte* start, auto&&... arguments) {
        const auto call = [&] {
            if constexpr (kTakesThread) {
                return kFunction(thread, arguments...);
            } else {
                return kFunction(arguments...);
            }
        };
        if constexpr (kResult == TypeCode::NoValue) {
            call();
        } else {
            const auto result = call();
            if (!thread.suspension.requested) StoreResult<kResult>(thread, start, Stored(result));
        }
    }
};

template <BuiltinId kId, auto kFunction, class Result, class... Parameters>
constexpr BuiltinThunk ThunkOf(Result (*)(Parameters...)) {
    return Call<kId, kFunction, false, Parameters...>::run;
}

template <BuiltinId kId, auto kFunction, class Result, std::derived_from<Context> Caller, class... Parameters>
constexpr BuiltinThunk ThunkOf(Result (*)(Caller&, Parameters...)) {
    return Call<kId, kFunction, true, Parameters...>::run;
}

/// A function that is a thunk already.
template <BuiltinId kId, auto kFunction>
constexpr BuiltinThunk ThunkOf(BuiltinThunk function) {
    return function;
}

template <BuiltinId kId, auto kFunction, class Result, class... Parameters>
constexpr bool ReadsVariantsAsText(Result (*)(Parameters...)) {
    return Call<kId, kFunction, false, Parameters...>::readsVariantsAsText();
}

template <BuiltinId kId, auto kFunction, class Result, std::derived_from<Context> Caller, class... Parameters>
constexpr bool ReadsVariantsAsText(Result (*)(Caller&, Parameters...)) {
    return Call<kId, kFunction, true, Parameters...>::readsVariantsAsText();
}

template <BuiltinId kId, auto kFunction>
constexpr bool ReadsVariantsAsText(BuiltinThunk) {
    return false;
}

template <BuiltinId kId, class Result, class Call>
constexpr BuiltinReach ReachOf() {
    constexpr TypeCode kResult =
        TypeHandle::fromBits(builtin_table::kEntries[static_cast<size_t>(kId)].resultType).code();
    // Only a Variant may hold an object: the other results that StoreResult takes are PlainVariant and texts, which go
    // into a Variant result as a String.
    constexpr bool kGivesNoObject =
        kResult == TypeCode::Variant && !std::is_same_v<std::remove_cvref_t<Result>, Variant>;
    if (!Call::readsValuesOnly()) return {.givesNoObject = kGivesNoObject};
    return {.keepsText = true, .variantSlots = Call::variantSlots(), .givesNoObject = kGivesNoObject};
}

template <BuiltinId kId, auto kFunction, class Result, class... Parameters>
constexpr BuiltinReach ReachOf(Result (*)(Parameters...)) {
    return ReachOf<kId, Result, Call<kId, kFunction, false, Parameters...>>();
}

template <BuiltinId kId, auto kFunction, class Result, std::derived_from<Context> Caller, class... Parameters>
constexpr BuiltinReach ReachOf(Result (*)(Caller&, Parameters...)) {
    return ReachOf<kId, Result, Call<kId, kFunction, true, Parameters...>>();
}

/// A thunk of its own may do anything.
template <BuiltinId kId, auto kFunction>
constexpr BuiltinReach ReachOf(BuiltinThunk) {
    return {};
}

}  // namespace thunk

template <BuiltinId kId, auto kFunction>
inline constexpr BuiltinThunk kThunk = thunk::ThunkOf<kId, kFunction>(kFunction);

/// Whether the entry reads its Variant arguments as text only, and so may be lent a String's text for them.
template <BuiltinId kId, auto kFunction>
inline constexpr bool kTakesLentText = thunk::ReadsVariantsAsText<kId, kFunction>(kFunction);

/// What a call of the entry can reach: whether it touches no text but its own arguments and result, which it reads and
/// writes only while it runs, so that it may stand between a String's conversion and the builtin that is lent its
/// text, and whether its Variant result may hold an object.
template <BuiltinId kId, auto kFunction>
inline constexpr BuiltinReach kReach = thunk::ReachOf<kId, kFunction>(kFunction);

}  // namespace kx::runtime
