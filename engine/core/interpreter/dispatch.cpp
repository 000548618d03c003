#include "engine/core/interpreter/dispatch.h"

#include "engine/core/interpreter/ticks.h"
#include "engine/core/values/arithmetic.h"

namespace kx::interpreter {
namespace {

// Out of line, so that the operands' address does not outlive RunOperation's own frame.
[[gnu::noinline]] void Perform(const Step& step, moxThread& thread) {
    step.c.operation(thread, {step.a.numbers[0], step.a.numbers[1], step.b.numbers[0], step.b.numbers[1]});
}

}  // namespace

void Fail(const Step* step, moxThread& thread, Error status) {
    thread.machine.registers.current = step;
    thread.raise(RunTimeErrorOf(status));
}

void YieldAfterCall(moxThread& thread) {
    if (!Spend(thread) || thread.hasPendingError()) [[unlikely]]
        LookUpBetweenSteps(thread);
}

void LookUpAt(const Step* next, std::byte* top, moxThread& thread) {
    Yield(next, top, thread);
    LookUpBetweenSteps(thread);
}

void RunOperation(const Step* step, std::byte*, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    Perform(*step, thread);
    const Registers& registers = thread.machine.registers;
    if (registers.next == nullptr) [[unlikely]]
        return;
    if (!Spend(thread) || thread.hasPendingError()) [[unlikely]]
        return LookUpBetweenSteps(thread);
    return Continue(registers.next, registers.frame, registers.top, thread);
}

}  // namespace kx::interpreter
