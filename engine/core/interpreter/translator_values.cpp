// The translator's noted values, and the steps that move values between variables, scratch space and the stack.
#include <algorithm>
#include <iterator>

#include "engine/core/instance/instance.h"
#include "engine/core/interpreter/opcodes/variants.h"
#include "engine/core/interpreter/stack_variant.h"
#include "engine/core/interpreter/translator.h"

namespace kx::interpreter {
namespace {

using Source = Value::Source;

template <class T>
struct Move {
    template <Mode from, Mode to>
    static void run(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
        constexpr Mode kDestination = to == Mode::Frame ? Mode::Frame : Mode::Indirect;
        Write<T, kDestination>(step->c, frame, Read<T, from>(step->a, frame));
        return Continue(step + 1, frame, top, thread);
    }
};

Handler MoveFor(size_t size, Mode from, Mode to) {
    switch (size) {
        case 1: return FormFor<Move<uint8_t>>(from, to);
        case 2: return FormFor<Move<uint16_t>>(from, to);
        case 4: return FormFor<Move<uint32_t>>(from, to);
        default: return FormFor<Move<uint64_t>>(from, to);
    }
}

/// The ways to come by the contents of one slot.
enum class SlotSource : uint8_t { Immediate, Word, Long, Address };

SlotSource SlotSourceOf(const Value& value) {
    if (value.source == Source::Memory) return value.size == sizeof(int16_t) ? SlotSource::Word : SlotSource::Long;
    return value.source == Source::Address ? SlotSource::Address : SlotSource::Immediate;
}

template <SlotSource source>
KX_INLINE int32_t ReadSlot(const Field& field, std::byte* frame) {
    if constexpr (source == SlotSource::Immediate) return Read<int32_t, Mode::Immediate>(field, frame);
    if constexpr (source == SlotSource::Word) return Read<int16_t, Mode::Indirect>(field, frame);
    if constexpr (source == SlotSource::Long) return Read<int32_t, Mode::Indirect>(field, frame);
    if constexpr (source == SlotSource::Address) return static_cast<int32_t>(AddressOf(field.place, frame));
}

template <SlotSource source>
void MakeSlot(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Write<int32_t>(step->c, frame, ReadSlot<source>(step->a, frame));
    return Continue(step + 1, frame, top, thread);
}

template <SlotSource... sources>
void PushSlots(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    static constexpr Field Step::*kFields[kSlotsPerPush] = {&Step::a, &Step::b, &Step::c};
    size_t index = 0;
    ((Store<int32_t>(top + index * kSlotSize, ReadSlot<sources>(step->*kFields[index], frame)), ++index), ...);
    return Continue(step + 1, frame, top + sizeof...(sources) * kSlotSize, thread);
}

/// The form of PushSlots for `chosen` followed by the sources of `values`.
template <SlotSource... chosen>
Handler PushSlotsFor(std::span<const Value> values) {
    if constexpr (sizeof...(chosen) < kSlotsPerPush) {
        if (!values.empty()) {
            switch (SlotSourceOf(values.front())) {
                using enum SlotSource;
                case Immediate: return PushSlotsFor<chosen..., Immediate>(values.subspan(1));
                case Word: return PushSlotsFor<chosen..., Word>(values.subspan(1));
                case Long: return PushSlotsFor<chosen..., Long>(values.subspan(1));
                case Address: return PushSlotsFor<chosen..., Address>(values.subspan(1));
            }
        }
    }
    if constexpr (sizeof...(chosen) > 0) return PushSlots<chosen...>;
    return nullptr;
}

struct PushWide {
    template <Mode mode>
    static void run(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
        Store<uint64_t>(top, Read<uint64_t, mode>(step->a, frame));
        return Continue(step + 1, frame, top + sizeof(uint64_t), thread);
    }
};

template <class T>
void Pop(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    top -= SlotSizeFor(sizeof(T));
    Write<T>(step->c, frame, Load<T>(top));
    return Continue(step + 1, frame, top, thread);
}

void PushVariantAt(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    return Continue(step + 1, frame, PushVariantToStack(top, At<Variant>(step->a.place, frame)), thread);
}

/// For a variable that a call later in the statement may assign: the statement gets a copy, or a reference, of its own.
void PushVariantCopy(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    const Variant& variable = At<Variant>(step->a.place, frame);
    if (!variable.holdsResource()) return PushVariantAt(step, frame, top, thread);
    Publish(step, top, thread);
    Variant copy{};
    const Error status = _MOXVARIANTCOPY(thread, copy, variable);
    ReleaseAtNextStatement(thread, copy);
    if (!thread.hasPendingError()) thread.check(status);
    PushVariant(thread, copy);
    return YieldAfterCall(thread);
}

void PopVariantTo(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    return Continue(step + 1, frame, PopVariantFromStack(top, At<Variant>(step->c.place, frame)), thread);
}

}  // namespace

Place Translator::scratch() {
    return InFrame(scratchOffset_ + static_cast<int32_t>(scratchUsed_++ * Value::kVariantSize));
}

void Translator::produce(size_t size, Handler handler, Field a, Field b, Handler assigning) {
    const Place result = scratch();
    last_.result = {procedure.steps.size(), result, size, assigning};
    emit(handler, a, b, FieldOf(result));
    push(Value::Private(result, size));
}

void Translator::assignTemporary(Place temporary, size_t size, Handler handler, Field a, Field b) {
    // A result that is still waiting in the same temporary must be pushed before it is overwritten.
    const auto waitsThere = [&](const Value& value) {
        return value.source == Source::Memory && value.field.place == temporary;
    };
    if (std::any_of(values_.begin(), values_.end(), waitsThere)) flush();
    last_.result = {procedure.steps.size(), temporary, size, handler};
    emit(handler, a, b, FieldOf(temporary));
}

Value Translator::takeResult() {
    const Value value = values_.back();
    values_.pop_back();
    return value;
}

namespace {

/// The entry of `index` in a list of steps by ascending index, or null.
template <class Entry>
Entry* EntryOf(std::vector<std::pair<size_t, Entry>>& entries, size_t index) {
    const auto found = std::lower_bound(entries.begin(), entries.end(), index,
                                        [](const auto& entry, size_t wanted) { return entry.first < wanted; });
    return found != entries.end() && found->first == index ? &found->second : nullptr;
}

template <class Entry>
const Entry* EntryOf(const std::vector<std::pair<size_t, Entry>>& entries, size_t index) {
    return EntryOf(const_cast<std::vector<std::pair<size_t, Entry>>&>(entries), index);
}

}  // namespace

bool Translator::topHoldsNoObject(size_t size) const {
    if (!values_.empty()) return values_.back().holdsNoObject;
    return pushedHoldsNoObject(0, SlotSizeFor(size));
}

bool Translator::pushedHoldsNoObject(size_t depth, size_t size) const {
    // Going back over the steps that moved the stack finds the step that put the value there. Steps that keep text
    // or free a descriptor leave the stack alone, as lendText takes them to; any other step ends the search.
    for (size_t index = procedure.steps.size(); index-- > last_.since;) {
        if (last_.resultWithoutObject == index && depth == 0) return size == kSlotSize;
        const StackMove* move = EntryOf(stackMoves_, index);
        if (move == nullptr) {
            if (std::binary_search(keepsText_.begin(), keepsText_.end(), index)) continue;
            if (EntryOf(freesText_, index) != nullptr) continue;
            return false;
        }
        // A call takes its arguments off the stack and leaves what lies below them alone.
        if (move->kind != StackMove::Kind::Push) {
            depth += move->bytes;
            continue;
        }
        size_t offset = 0;
        for (size_t at = move->count; at-- > 0;) {
            const Value& each = move->pushed[at];
            if (offset == depth) return SlotSizeFor(each.size) == size && each.holdsNoObject;
            offset += SlotSizeFor(each.size);
            if (offset > depth) return false;
        }
        depth -= move->bytes;
    }
    return false;
}

bool Translator::stillHoldsNoObject(Place place) const {
    for (size_t index = procedure.steps.size(); index-- > last_.since;) {
        if (const Place* written = EntryOf(objectFreeWrites_, index); written != nullptr && *written == place) {
            return true;
        }
        const bool keeps = EntryOf(stackMoves_, index) != nullptr || EntryOf(freesText_, index) != nullptr ||
                           std::binary_search(keepsText_.begin(), keepsText_.end(), index);
        if (!keeps) return false;
    }
    return false;
}

bool Translator::variantsHoldNoObject(uint32_t variantSlots, size_t unpushed) const {
    // `depth` is how far below the end of the argument area the value being looked at ends.
    size_t depth = unpushed;
    for (auto value = values_.rbegin(); variantSlots != 0; ++value) {
        if (value == values_.rend()) {
            // The rest lie on the stack, which says what was pushed there.
            if (depth % kSlotSize != 0) return false;
            for (size_t slot = 0; slot < 32; ++slot) {
                if ((variantSlots >> slot & 1) == 0) continue;
                if (slot * kSlotSize < depth || !pushedHoldsNoObject(slot * kSlotSize - depth, kSlotSize)) return false;
            }
            return true;
        }
        const size_t slot = depth / kSlotSize;
        if (depth % kSlotSize == 0 && slot < 32 && (variantSlots >> slot & 1) != 0) {
            if (SlotSizeFor(value->size) != kSlotSize || !value->holdsNoObject) return false;
            variantSlots &= ~(uint32_t{1} << slot);
        }
        depth += SlotSizeFor(value->size);
    }
    return true;
}

Value Translator::takeFromStack(size_t size) {
    const bool noObject = topHoldsNoObject(size);
    flush();
    if (size == Value::kVariantSize) {
        produce(size, PopVariantTo);
        // What is on the stack owns nothing, so it cannot become a variable's value as it is.
        last_.result.reset();
    } else {
        produce(size, size == sizeof(uint64_t) ? Pop<uint64_t> : size == kSlotSize ? Pop<uint32_t> : Pop<uint16_t>);
    }
    // A pop only moves bytes into scratch space.
    stackMoves_.emplace_back(procedure.steps.size() - 1, StackMove{StackMove::Kind::Pop, SlotSizeFor(size)});
    if (noObject) notesNoObject();
    return takeResult();
}

Value Translator::take(size_t size) {
    if (values_.empty() || SlotSizeFor(values_.back().size) != SlotSizeFor(size)) return takeFromStack(size);
    Value value = takeResult();
    if (value.source == Source::Address) {
        produce(kSlotSize, MakeSlot<SlotSource::Address>, value.field);
        keepsText();
        value = takeResult();
    } else if (value.size < size) {
        produce(kSlotSize, MakeSlot<SlotSource::Word>, value.field);
        keepsText();
        value = takeResult();
    }
    value.size = size;
    return value;
}

Place Translator::takeAddress() {
    if (!values_.empty() && values_.back().source == Source::Address) return takeResult().field.place;
    const Value address = take(kSlotSize);
    if (address.source == Source::Immediate) return {kZeroSlot, static_cast<uint32_t>(address.field.bits)};
    return {static_cast<int32_t>(inFrame(address).field.place.offset), 0};
}

Value Translator::takeVariant() {
    if (values_.empty() || values_.back().size != Value::kVariantSize) return takeFromStack(Value::kVariantSize);
    return takeResult();
}

Value Translator::inFrame(const Value& value) {
    if (value.mode() == Mode::Frame) return value;
    produce(value.size, MoveFor(value.size, value.mode(), Mode::Frame), value.field);
    keepsText();
    return takeResult();
}

void Translator::flush() {
    std::span<const Value> waiting = values_;
    while (!waiting.empty()) {
        const Value& value = waiting.front();
        size_t count = 1;
        if (value.size == Value::kVariantSize) {
            const bool mayChange =
                code_[position_].callFollows || procedure.instance.has(MOX_INSTANCE_COPY_VARIANT_TEXT);
            const bool needsCopy = mayChange && !value.isPrivate;
            emit(needsCopy ? PushVariantCopy : PushVariantAt, value.field);
            // A copy may hold an object, which is asked to count it.
            if (needsCopy) defersRelease();
        } else if (value.size > kSlotSize) {
            emit(FormFor<PushWide>(value.mode()), value.field);
        } else {
            while (count < std::min(kSlotsPerPush, waiting.size()) && waiting[count].size <= kSlotSize) ++count;
            const auto field = [&](size_t index) { return index < count ? waiting[index].field : Field{}; };
            emit(PushSlotsFor(waiting.first(count)), field(0), field(1), field(2));
        }
        // A Variant takes as much of the stack as its type needs. Nothing between its push and its pop takes it off
        // or reaches below it, so counting it as a whole variant places the values around it all the same.
        const bool movesOnly = value.size != Value::kVariantSize || procedure.steps.back().run == PushVariantAt;
        if (movesOnly) {
            StackMove move{StackMove::Kind::Push};
            for (const Value& each : waiting.first(count)) {
                move.bytes += SlotSizeFor(each.size);
                move.pushed[move.count++] = each;
            }
            stackMoves_.emplace_back(procedure.steps.size() - 1, move);
        }
        waiting = waiting.subspan(count);
    }
    values_.clear();
}

void Translator::keepsText() {
    keepsText_.push_back(procedure.steps.size() - 1);
}

void Translator::freesText(Place descriptor) {
    freesText_.emplace_back(procedure.steps.size() - 1, FreedText{descriptor});
}

void Translator::remakesText(Place descriptor) {
    freesText_.emplace_back(procedure.steps.size() - 1, FreedText{descriptor, true});
}

void Translator::callsTextKeeper(size_t bytes, bool writesText) {
    stackMoves_.emplace_back(procedure.steps.size() - 1, StackMove{StackMove::Kind::Call, bytes, {}, writesText});
}

void Translator::lendText(size_t operandBytes) {
    // Only conversions of Strings to Variants, steps that keep text, steps that free or newly fill a descriptor in the
    // frame, and calls of builtins that read only numbers, Strings and Variants that hold no object run between a
    // conversion and the reader: nothing there runs code of a script, writes text or frees another String's, so a
    // String's text is still as it was when it is read. A descriptor reached through a pointer may be one that is
    // freed. After any other step, the conversions before it copy.
    if (procedure.statements.empty()) return;
    auto operands = values_.end();
    size_t notedBytes = 0;
    for (size_t bytes = 0; operands != values_.begin();) {
        bytes += SlotSizeFor(std::prev(operands)->size);
        if (bytes > operandBytes) break;
        notedBytes = bytes;
        --operands;
    }
    // The operands that are not noted lie at the top of the stack, `low` to `high` bytes below it as it was after the
    // step being looked at: going back over the steps that moved the stack finds the values pushed there.
    size_t low = 0;
    size_t high = operandBytes - notedBytes;
    std::vector<Value> pushedOperands;
    std::vector<Place> freed;
    // Each call that gives its String result a new text has freed that descriptor first, which is then among `freed`.
    size_t resultsWithoutFree = 0;
    const size_t first = procedure.statements.back().firstStep;
    for (size_t index = procedure.steps.size(); index-- > first;) {
        Step& step = procedure.steps[index];
        if (const StackMove* move = EntryOf(stackMoves_, index)) {
            if (move->kind == StackMove::Kind::Push) {
                size_t offset = 0;
                for (size_t at = move->count; at-- > 0;) {
                    const Value* each = &move->pushed[at];
                    const size_t size = SlotSizeFor(each->size);
                    if (offset < high && offset + size > low) pushedOperands.push_back(*each);
                    offset += size;
                }
                low = low > move->bytes ? low - move->bytes : 0;
                high = high > move->bytes ? high - move->bytes : 0;
            } else {
                low += move->bytes;
                high += move->bytes;
                if (move->writesText) ++resultsWithoutFree;
            }
            continue;
        }
        if (std::binary_search(keepsText_.begin(), keepsText_.end(), index)) continue;
        if (const FreedText* frees = EntryOf(freesText_, index)) {
            if (frees->descriptor.slot != kSelfSlot) break;
            freed.push_back(frees->descriptor);
            if (resultsWithoutFree > 0 && !frees->remade) --resultsWithoutFree;
            continue;
        }
        if (step.run != StringToVariant && step.run != LendTextToVariant) break;
        if (std::binary_search(assignsVariables_.begin(), assignsVariables_.end(), index)) break;
        const auto readsIt = [&](const Value& value) {
            return value.source != Source::Immediate && value.field.place == step.c.place;
        };
        // A conversion for another reader only writes its own temporary.
        if (!std::any_of(operands, values_.end(), readsIt) &&
            !std::any_of(pushedOperands.begin(), pushedOperands.end(), readsIt)) {
            continue;
        }
        const Place source = step.a.place;
        const bool mayBeFreed = resultsWithoutFree > 0 ||
                                std::find(freed.begin(), freed.end(), source) != freed.end() ||
                                (!freed.empty() && source.slot != kSelfSlot && source.slot != kZeroSlot);
        if (mayBeFreed) break;
        step.run = LendTextToVariant;
        if (last_.result && last_.result->step == index) last_.result.reset();
    }
}

bool Translator::survivesStores(const Value& value) const {
    if (value.source == Source::Immediate || value.isPrivate) return true;
    // Nothing assigns the slots of the header and of the parameters.
    const int32_t slot = value.field.place.slot;
    return value.source == Source::Address && (slot < 0 || slot >= scratchOffset_);
}

void Translator::beforeStore() {
    if (!std::all_of(values_.begin(), values_.end(), [&](const Value& value) { return survivesStores(value); }))
        flush();
}

bool Translator::redirect(Place source, size_t size, Place destination) {
    beforeStore();
    return redirectWaiting(source, size, destination, true);
}

bool Translator::redirectToArgument(Place source, size_t size, Place temporary) {
    const auto mayRead = [&](const Value& value) {
        const Place& place = value.field.place;
        const bool throughPointer = place.slot != kSelfSlot && place.slot != kZeroSlot;
        const bool inTemporary =
            place.slot == kSelfSlot && place.offset >= temporary.offset && place.offset < temporary.offset + size;
        return value.source != Source::Immediate && (inTemporary || throughPointer);
    };
    if (std::any_of(values_.begin(), values_.end(), mayRead)) flush();
    return redirectWaiting(source, size, temporary, false);
}

bool Translator::redirectWaiting(Place source, size_t size, Place destination, bool toVariable) {
    if (!last_.result || last_.result->step + 1 != procedure.steps.size()) return false;
    if (last_.result->place != source || last_.result->size != size) return false;
    const auto readsResult = [&](const Value& value) {
        const Place& place = value.field.place;
        return value.source != Source::Immediate && (place == source || InFrame(place.slot) == source);
    };
    if (std::any_of(values_.begin(), values_.end(), readsResult) || InFrame(destination.slot) == source) return false;
    if (last_.result->assigning == nullptr && destination.slot != kSelfSlot) return false;

    Step& step = procedure.steps.back();
    if (last_.result->assigning != nullptr) {
        step.run = last_.result->assigning;
        if (toVariable) {
            // What the variable held is released, and may be an object.
            const size_t index = procedure.steps.size() - 1;
            if (!keepsText_.empty() && keepsText_.back() == index) keepsText_.pop_back();
            if (step.run == StringToVariant) assignsVariables_.push_back(index);
        }
    }
    step.c.place = destination;
    if (FreedText* frees = EntryOf(freesText_, procedure.steps.size() - 1)) frees->descriptor = destination;
    last_.result.reset();
    return true;
}

void Translator::store(const Value& value, Place destination) {
    // An immediate is nowhere, and no step has written there.
    const Place source = value.source == Source::Memory ? value.field.place : Place{kZeroSlot, 0};
    if (redirect(source, value.size, destination)) return;
    const Mode to = Value::Variable(destination, value.size).mode();
    emit(MoveFor(value.size, value.mode(), to), value.field, {}, FieldOf(destination));
    keepsText();
}

}  // namespace kx::interpreter
