// Strings, which p-code handles by the addresses of their descriptors, and fixed-length strings.
#include "engine/core/interpreter/opcodes/strings.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/instance/instance.h"
#include "engine/core/interpreter/translator.h"
#include "engine/core/values/arithmetic.h"
#include "engine/core/values/string_descriptor.h"

namespace kx::interpreter {
namespace {

void Concatenate(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    // The step and the top of the stack are recorded before the call, which gets the thread itself
    // and gives back no status that is checked here.
    Publish(step, top, thread);
    ConcatStringDescrs(thread, At<StringDescr>(step->c.place, frame), At<StringDescr>(step->a.place, frame),
                       At<StringDescr>(step->b.place, frame));
    return Continue(step + 1, frame, top, thread);
}

void Assign(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    // With a null source the step does nothing, and the destination keeps its text.
    if (const auto* source = PointerAt<StringDescr>(AddressOf(step->a.place, frame))) {
        const Error status = SetStringDescr(thread.heap(), At<StringDescr>(step->c.place, frame), TextOf(*source));
        if (Failed(status)) [[unlikely]]
            return Fail(step, thread, status);
    }
    return Continue(step + 1, frame, top, thread);
}

void Free(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    // Only the text is given up. The descriptor stays where it is, and its address remains usable
    // afterwards.
    FreeStringDescr(At<StringDescr>(step->a.place, frame));
    return Continue(step + 1, frame, top, thread);
}

void LoadText(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    uint32_t text = At<StringDescr>(step->a.place, frame).text;
    // An empty string may have no text at all, which is passed on as a null pointer. An instance
    // with this flag gets a pointer to the shared empty text instead.
    if (text == 0 && thread.owner().has(MOX_INSTANCE_EMPTY_TEXT)) text = SlotOf(SharedEmptyText());
    Write(step->c, frame, text);
    return Continue(step + 1, frame, top, thread);
}

void StoreFixed(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    // The length travels in the step itself, as a number in field b, and is not read from the
    // frame.
    StoreFixedString(&At<char>(step->c.place, frame), static_cast<size_t>(step->b.numbers[0]),
                     TextOf(At<StringDescr>(step->a.place, frame)));
    return Continue(step + 1, frame, top, thread);
}

void LoadFixed(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    // The view covers the whole field, trailing blanks included: a field of five that holds "ab"
    // gives a string of five characters.
    const std::string_view text{&At<char>(step->a.place, frame), static_cast<size_t>(step->b.numbers[0])};
    const Error status = SetStringDescr(thread.heap(), At<StringDescr>(step->c.place, frame), text);
    if (Failed(status)) [[unlikely]]
        return Fail(step, thread, status);
    return Continue(step + 1, frame, top, thread);
}

/// The outcomes of a comparison, as bits; a relation is the set of those for which it holds.
enum Outcomes : unsigned { kBefore = 1, kSame = 2, kAfter = 4, kAnyOutcome = 7 };

// Everything that can be known at translation is a template argument, so each relation gets its
// own handler, and one that jumps writes no result.
template <CompareMode mode, unsigned outcomes, bool jumps>
void Compare(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    const std::string_view left = TextOf(At<StringDescr>(step->a.place, frame));
    const std::string_view right = TextOf(At<StringDescr>(step->b.place, frame));
    bool holds;
    // Binary equality needs no order, so comparing the views is enough, and different lengths
    // settle it at once. For "not equal" (1 | 4 = 5) the right side is false, so the relation
    // holds when the texts differ.
    if constexpr (mode == CompareMode::Binary && (outcomes == kSame || outcomes == (kBefore | kAfter))) {
        holds = (left == right) == (outcomes == kSame);
    } else {
        // The script's encoding matters only to a Text comparison. A Binary one gets a fixed
        // value.
        const platform::ScriptEncoding encoding =
            mode == CompareMode::Text ? thread.textEncoding() : platform::ScriptEncoding::Utf8;
        const int order = CompareStringPieces(left, right, mode, encoding);
        // The order is turned into one bit and looked up in the set. For "less or equal" the set
        // is 1 | 2 = 3: equal texts give 2, and 3 & 2 is not zero, while a greater left side gives
        // 4, and 3 & 4 is zero.
        holds = (outcomes & (order < 0 ? kBefore : order > 0 ? kAfter : kSame)) != 0;
    }
    if constexpr (jumps) {
        if (holds) return Continue(step->c.target, frame, top, thread);
    } else {
        Write<int16_t>(step->c, frame, TruthOf(holds));
    }
    return Continue(step + 1, frame, top, thread);
}

template <CompareMode mode, unsigned outcomes>
void TranslateComparison(Translator& translator) {
    // The right operand was pushed last, so it is taken first.
    const Field right = FieldOf(translator.takeAddress());
    const Field left = FieldOf(translator.takeAddress());
    if (const auto branch = translator.takeBranch()) {
        // Exactly one of the three outcomes occurs, so flipping all bits negates a relation. A
        // jump on "not less" turns 1 into 1 ^ 7 = 6, which is "same or after", and needs no
        // handler that jumps on false.
        const Handler handler =
            branch->when ? Compare<mode, outcomes, true> : Compare<mode, outcomes ^ kAnyOutcome, true>;
        translator.emitBranch(handler, left, right, *branch);
    } else {
        translator.produce(sizeof(int16_t), Compare<mode, outcomes, false>, left, right);
    }
}

void TranslateAssignment(Translator& translator, Place destination) {
    const Place source = translator.takeAddress();
    // When the step that made the source can be turned to write to the destination instead, no
    // copy is emitted. Callers that need to know compare the number of steps before and after.
    if (translator.redirect(source, sizeof(StringDescr), destination)) return;
    translator.emit(Assign, FieldOf(source), {}, FieldOf(destination));
}

void TranslateConstant(Translator& translator) {
    // The descriptor only looks at the text. It lies in plain storage, where nothing releases it.
    const uint8_t* const constant = translator.module.constantData + translator.operand(1);
    // A constant is a two-byte length followed by its text, so the text begins two bytes in.
    const StringDescr descriptor{kDescrOwned, Load<uint16_t>(constant), SlotOf(constant + sizeof(uint16_t))};
    // The descriptor is complete at translation, so its eight bytes are stored as one immediate.
    // The bit_cast compiles only while a StringDescr is exactly as large as an int64_t.
    translator.store(Value::Immediate(std::bit_cast<int64_t>(descriptor), sizeof descriptor), translator.placeOf(0));
    translator.push(Value::AddressOf(translator.placeOf(0)));
}

}  // namespace

void StoreFixedString(char* field, size_t length, std::string_view text) {
    // For a field of five, "ab" keeps 2 characters and adds 3 blanks, while "abcdefg" keeps 5 and
    // adds none. No terminating zero is written.
    const size_t kept = std::min(length, text.size());
    // The text may lie in the field itself, hence memmove. An empty view may have a null pointer,
    // which must not be passed even with a length of zero.
    if (kept > 0) std::memmove(field, text.data(), kept);
    std::memset(field + kept, ' ', length - kept);
}

bool TranslateStrings(Translator& translator, Op op) {
    using enum CompareMode;
    switch (op) {
        using enum Op;
        case CONST_STRING_W: TranslateConstant(translator); break;
        case NULL_STRING: translator.push(Value::AddressOf(AtAddress(SharedEmptyDescr()))); break;
        // The destination lies above the source, and is taken here before TranslateAssignment
        // takes the source.
        case STORE_DESCR: TranslateAssignment(translator, translator.takeAddress()); break;
        case GENREF_DESCR_W: {
            // The count tells whether a copy was emitted. If the assignment was redirected no
            // Assign ends the list, and the note below would describe a step that does not exist.
            const size_t steps = translator.procedure.steps.size();
            TranslateAssignment(translator, translator.placeOf(0));
            // A copy into the temporary frees what it held, and touches no other text.
            if (translator.procedure.steps.size() > steps && translator.procedure.steps.back().run == Assign) {
                translator.freesText(translator.placeOf(0));
            }
            translator.push(Value::AddressOf(translator.placeOf(0)));
            break;
        } break;
        case STRCAT_W: {
            // The right operand is on top. Two separate statements fix the order, which C++ leaves
            // open between the arguments of one call.
            const Field right = FieldOf(translator.takeAddress());
            const Field left = FieldOf(translator.takeAddress());
            translator.assignTemporary(translator.placeOf(0), sizeof(StringDescr), Concatenate, left, right);
            translator.remakesText(translator.placeOf(0));
            translator.push(Value::AddressOf(translator.placeOf(0)));
            break;
        }
        case FREE_DESCR: {
            const Place descriptor = translator.takeAddress();
            // Loads wait on the translator's stack as mere places, so it must be told before a
            // step is emitted that changes memory they may name.
            translator.beforeStore();
            translator.emit(Free, FieldOf(descriptor));
            translator.freesText(descriptor);
            // The opcode leaves the address on the stack, so it is put back after the step.
            translator.push(Value::AddressOf(descriptor));
            break;
        }
        case DEREF_DESCR: translator.produce(kSlotSize, LoadText, FieldOf(translator.takeAddress())); break;

        case STORE_FIXED_W: {
            // The destination is on top and the source descriptor beneath it.
            const Field destination = FieldOf(translator.takeAddress());
            const Field source = FieldOf(translator.takeAddress());
            translator.beforeStore();
            // The first operand is the length, which StoreFixed finds as a number in field b.
            translator.emit(StoreFixed, source, FieldOf(translator.operand(0)), destination);
            break;
        }
        case GET_FIXED_W:
            // The stack gives the address of the characters, the first operand their number and
            // the second the temporary that receives the string.
            translator.assignTemporary(translator.placeOf(1), sizeof(StringDescr), LoadFixed,
                                       FieldOf(translator.takeAddress()), FieldOf(translator.operand(0)));
            translator.push(Value::AddressOf(translator.placeOf(1)));
            break;

        // The relations are sets of outcomes: LE is 1 | 2, NE is 1 | 4 and GE is 2 | 4. The two
        // families differ only in the mode of comparison.
        case LT_STR: TranslateComparison<Text, kBefore>(translator); break;
        case LE_STR: TranslateComparison<Text, kBefore | kSame>(translator); break;
        case EQ_STR: TranslateComparison<Text, kSame>(translator); break;
        case NE_STR: TranslateComparison<Text, kBefore | kAfter>(translator); break;
        case GE_STR: TranslateComparison<Text, kSame | kAfter>(translator); break;
        case GT_STR: TranslateComparison<Text, kAfter>(translator); break;
        case LT_STR_BIN: TranslateComparison<Binary, kBefore>(translator); break;
        case LE_STR_BIN: TranslateComparison<Binary, kBefore | kSame>(translator); break;
        case EQ_STR_BIN: TranslateComparison<Binary, kSame>(translator); break;
        case NE_STR_BIN: TranslateComparison<Binary, kBefore | kAfter>(translator); break;
        case GE_STR_BIN: TranslateComparison<Binary, kSame | kAfter>(translator); break;
        case GT_STR_BIN: TranslateComparison<Binary, kAfter>(translator); break;
        default: return false;
    }
    return true;
}

}  // namespace kx::interpreter
