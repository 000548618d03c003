// On Error, Resume, and the statements that raise an error or stop the run. What happens to a raised error is in
// run_driver.cpp.
#include "engine/core/interpreter/frames.h"
#include "engine/core/interpreter/ticks.h"
#include "engine/core/interpreter/translator.h"

namespace kx::interpreter {
namespace {

using OnError = CallFrame::OnError;

void SetOnError(moxThread& thread, const Operands& operands) {
    CallFrame& frame = thread.machine.frame();
    frame.onError = static_cast<OnError>(operands[0]);
    frame.handlerOffset = static_cast<uint16_t>(operands[1]);
    thread.error.clear();
}

void ClearError(moxThread& thread) {
    thread.error.clear();
    thread.machine.frame().set(CallFrame::kInHandler, false);
}

/// Every Exit Sub and Exit Function comes this way.
void ClearErrorIfHandling(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    if (CallFrame::Of(frame).has(CallFrame::kInHandler)) [[unlikely]]
        ClearError(thread);
    return Continue(step + 1, frame, top, thread);
}

/// What every Resume does first. The jump of one with a label follows this step.
void LeaveHandler(moxThread& thread, const Operands& = {}) {
    if (!thread.machine.frame().has(CallFrame::kInHandler)) thread.raise(Error::ResumeWithoutError);
    ClearError(thread);
}

void ResumeAgain(moxThread& thread, const Operands&) {
    LeaveHandler(thread);
    const CallFrame& frame = thread.machine.frame();
    thread.machine.registers.next = frame.procedure->firstStepOf(frame.errorStatement);
}

void ResumeNext(moxThread& thread, const Operands& operands) {
    ResumeAgain(thread, operands);
    const CallFrame& frame = thread.machine.frame();
    if (!frame.has(CallFrame::kErrorInPrologue)) SkipToNextStatement(thread, frame.errorStatement);
}

void RaiseError(moxThread& thread, const Operands&) {
    const int16_t number = thread.machine.pop<int16_t>();
    thread.raise(number > 0 ? ToError(number) : Error::InvalidProcedureCall);
}

void Assert(moxThread& thread, const Operands&) {
    if (thread.machine.pop<int16_t>() == 0) thread.raise(Error::AssertionFailure);
}

void Stop(moxThread& thread, const Operands&) {
    InvokeStatementCallback(thread, Error::Suspended);
}

void Halt(moxThread& thread, const Operands&) {
    Machine& machine = thread.machine;
    machine.registers.next = nullptr;
    machine.outcome = Error::HaltInstruction;
    thread.state = ThreadState::Stopped;
}

void TranslateOnError(Translator& translator) {
    const auto label = translator.instruction().target();
    const bool resumesNext = static_cast<uint16_t>(translator.operand(0)) == kOnErrorResumeNext;
    const OnError mode = label ? OnError::GoTo : resumesNext ? OnError::ResumeNext : OnError::None;
    translator.operation(SetOnError, {static_cast<int32_t>(mode), label.value_or(0)});
}

void TranslateResume(Translator& translator) {
    const auto label = translator.instruction().target();
    translator.operation(label ? LeaveHandler : ResumeAgain);
    if (label) translator.jump(*label);
}

}  // namespace

bool TranslateErrorHandling(Translator& translator, Op op) {
    switch (op) {
        using enum Op;
        case ON_ERROR: TranslateOnError(translator); break;
        case RESUME: TranslateResume(translator); break;
        case RESUME_NEXT: translator.operation(ResumeNext); break;
        case CLEAR_ERROR: translator.emit(ClearErrorIfHandling); break;
        case ERROR: translator.operation(RaiseError); break;
        case ASSERT: translator.operation(Assert); break;
        case STOP: translator.operation(Stop); break;
        case HALT: translator.operation(Halt); break;
        default: return false;
    }
    return true;
}

}  // namespace kx::interpreter
