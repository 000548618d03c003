// GoTo, On ... GoTo and For loops. Conditional jumps are made with their comparisons, in numbers.cpp.
//
// A For loop keeps the address of its counter, its step and its limit in the frame. The steps of a loop have their
// offsets in `a` (counter's address, step) and `b` (limit).
#include "engine/core/interpreter/frames.h"
#include "engine/core/interpreter/opcodes/variants.h"
#include "engine/core/interpreter/stack_variant.h"
#include "engine/core/interpreter/translator.h"
#include "engine/core/values/arithmetic.h"

namespace kx::interpreter {
namespace {

/// A plain jump for each target follows this step.
void SelectJump(moxThread& thread, const Operands& operands) {
    constexpr int kLargestIndex = 255;
    const int count = operands[0];
    const int index = thread.machine.pop<int16_t>();
    if (index < 0 || index > kLargestIndex) thread.raise(Error::InvalidProcedureCall);
    ReleasePendingTemporaries(thread);
    thread.machine.registers.next += index == 0 || index > count ? count : index - 1;
}

void TranslateOnGoto(Translator& translator) {
    const Instruction& instruction = translator.instruction();
    translator.operation(SelectJump, {static_cast<int32_t>(instruction.caseCount())});
    for (size_t index = 0; index < instruction.caseCount(); ++index) translator.jump(instruction.caseTarget(index));
}

/// Where a loop's three values are.
struct LoopState {
    std::byte* counter;  ///< Null until the For statement has run.
    std::byte* step;
    std::byte* limit;

    KX_INLINE LoopState(const Step* at, std::byte* frame)
        : counter{PointerAt<std::byte>(Load<uint32_t>(frame + at->a.numbers[0]))},
          step{frame + at->a.numbers[1]},
          limit{frame + at->b.numbers[0]} {}
};

template <class T>
KX_INLINE bool IsWithinLimit(T counter, T step, T limit) {
    return step >= T{} ? counter <= limit : counter >= limit;
}

template <class T>
void SkipEmptyLoop(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    const LoopState loop{step, frame};
    if (!IsWithinLimit(Load<T>(loop.counter), Load<T>(loop.step), Load<T>(loop.limit))) {
        return Loop(step->c.target, frame, top, thread);
    }
    return Continue(step + 1, frame, top, thread);
}

/// Steps a counter of type T. The three values lie `offset` bytes into their variables.
template <class T, size_t offset, Handler onOverflow>
KX_INLINE void StepCounter(const Step* step, std::byte* frame, std::byte* top, moxThread& thread,
                           const LoopState& loop) {
    const T increment = Load<T>(loop.step + offset);
    T counter;
    if (Failed(Add(counter, Load<T>(loop.counter + offset), increment))) [[unlikely]] {
        return onOverflow(step, frame, top, thread);
    }
    Store<T>(loop.counter + offset, counter);
    if (IsWithinLimit(counter, increment, Load<T>(loop.limit + offset))) [[likely]] {
        return Loop(step->c.target, frame, top, thread);
    }
    return Continue(step + 1, frame, top, thread);
}

void FailWithOverflow(const Step* step, std::byte*, std::byte*, moxThread& thread) {
    return Fail(step, thread, Error::Overflow);
}

template <class T>
void Next(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    const LoopState loop{step, frame};
    if (loop.counter == nullptr) [[unlikely]]
        return Continue(step + 1, frame, top, thread);
    return StepCounter<T, 0, FailWithOverflow>(step, frame, top, thread, loop);
}

template <class T>
void TranslateFor(Translator& translator) {
    const Value step = translator.take(sizeof(T));
    const Value limit = translator.take(sizeof(T));
    const Value start = translator.take(sizeof(T));
    const Place counter = translator.takeAddress();
    Place counterSlot = translator.takeAddress();
    const auto noteCounterIn = [&](Place slot) {
        translator.push(Value::AddressOf(counter));
        translator.store(translator.take(kSlotSize), slot);
    };

    // The counter comes last: the limit and the step may be its old value.
    translator.store(step, translator.placeOf(0));
    translator.store(limit, translator.placeOf(1));
    noteCounterIn(counterSlot);
    // A call among the bounds has sent the slot's address to the stack, so the first test reads a copy in the frame.
    if (counterSlot.slot != kSelfSlot) noteCounterIn(counterSlot = translator.scratch());
    translator.store(start, counter);
    translator.emitJump(SkipEmptyLoop<T>, FieldOf(static_cast<int32_t>(counterSlot.offset), translator.operand(0)),
                        FieldOf(translator.operand(1)), *translator.instruction().target());
}

void TranslateNext(Translator& translator, Handler handler) {
    translator.emitJump(handler, FieldOf(translator.operand(0), translator.operand(1)), FieldOf(translator.operand(2)),
                        *translator.instruction().target());
}

// Variant loops.

Variant& VariantAt(std::byte* address) {
    return *reinterpret_cast<Variant*>(address);
}

/// The one type in which a loop with these three values runs.
VarType UnifyForTypes(const Variant& start, const Variant& limit, const Variant& step) {
    using enum VarType;
    const auto any = [&](VarType type) { return start.is(type) || limit.is(type) || step.is(type); };
    if (any(Date)) return Date;
    if (any(Currency)) return Currency;
    if (any(Double) || any(String)) return Double;
    if (any(Single)) return any(Long) ? Double : Single;
    return any(Long) ? Long : Integer;
}

bool IsWithinLimit(moxThread& thread, const Variant& counter, const Variant& step, const Variant& limit) {
    const auto holds = [&](Operator which, const Variant& left, const Variant& right) {
        const Variant truth = Calculate(thread, which, left, right);
        return truth.is(VarType::Integer) && truth.value.integer != kFalse;
    };
    const bool ascends = holds(Operator::GreaterOrEqual, step, Variant::ofInteger(0));
    return holds(ascends ? Operator::LessOrEqual : Operator::GreaterOrEqual, counter, limit);
}

/// The jump that leaves the loop follows this step.
void EnterVariantLoop(moxThread& thread, const Operands& operands) {
    Machine& machine = thread.machine;
    Variant step = PopVariant(thread);
    Variant limit = PopVariant(thread);
    Variant start = PopVariant(thread);
    auto* const counter = machine.popAddress<Variant>();
    std::byte* const counterSlot = machine.popAddress();

    if (start.type != limit.type || start.type != step.type || !IsNumeric(start.varType())) {
        const VarType type = UnifyForTypes(start, limit, step);
        start = Converted(thread, start, type);
        limit = Converted(thread, limit, type);
        step = Converted(thread, step, type == VarType::Date ? VarType::Double : type);
    }
    AssignVariant(thread, machine.local<Variant>(operands[0]), step);
    AssignVariant(thread, machine.local<Variant>(operands[1]), limit);
    AssignVariant(thread, *counter, start);
    Store<uint32_t>(counterSlot, SlotOf(counter));
    if (IsWithinLimit(thread, start, step, limit)) ++machine.registers.next;
}

[[gnu::noinline]] void NextAnyVariant(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    const LoopState loop{step, frame};
    Variant& counter = VariantAt(loop.counter);
    ReplaceVariant(thread, counter, Calculate(thread, Operator::Addition, counter, VariantAt(loop.step)));
    if (IsWithinLimit(thread, counter, VariantAt(loop.step), VariantAt(loop.limit))) {
        thread.machine.registers.next = step->c.target;
    }
    YieldAfterCall(thread);
}

void NextVariant(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    const LoopState loop{step, frame};
    if (loop.counter == nullptr) [[unlikely]]
        return Continue(step + 1, frame, top, thread);
    // The step and the limit have one type unless that is Date, but the body may have given the counter another.
    constexpr size_t kValue = offsetof(MOX_TAGVARIANT, value);
    const VarType type = VariantAt(loop.counter).varType();
    if (VariantAt(loop.limit).is(type)) [[likely]] {
        if (type == VarType::Long) return StepCounter<int32_t, kValue, NextAnyVariant>(step, frame, top, thread, loop);
        if (type == VarType::Integer)
            return StepCounter<int16_t, kValue, NextAnyVariant>(step, frame, top, thread, loop);
        if (type == VarType::Double) return StepCounter<double, kValue, NextAnyVariant>(step, frame, top, thread, loop);
    }
    return NextAnyVariant(step, frame, top, thread);
}

}  // namespace

bool TranslateJumps(Translator& translator, Op op) {
    switch (op) {
        using enum Op;
        case JUMP_W: translator.jump(*translator.instruction().target()); break;
        case ON_GOTO: TranslateOnGoto(translator); break;

        case FOR_ENTER_I: TranslateFor<int16_t>(translator); break;
        case FOR_ENTER_L: TranslateFor<int32_t>(translator); break;
        case FOR_ENTER_F: TranslateFor<float>(translator); break;
        case FOR_ENTER_D: TranslateFor<double>(translator); break;
        case FOR_ENTER_C: TranslateFor<Currency>(translator); break;
        case FOR_ENTER_V:
            translator.operation(EnterVariantLoop);
            translator.jump(*translator.instruction().target());
            break;

        case FOR_NEXT_I: TranslateNext(translator, Next<int16_t>); break;
        case FOR_NEXT_L: TranslateNext(translator, Next<int32_t>); break;
        case FOR_NEXT_F: TranslateNext(translator, Next<float>); break;
        case FOR_NEXT_D: TranslateNext(translator, Next<double>); break;
        case FOR_NEXT_C: TranslateNext(translator, Next<Currency>); break;
        case FOR_NEXT_V: TranslateNext(translator, NextVariant); break;
        default: return false;
    }
    return true;
}

}  // namespace kx::interpreter
