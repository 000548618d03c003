#include "engine/core/interpreter/run_driver.h"

#include <optional>
#include <utility>

#include "engine/core/interpreter/frames.h"
#include "engine/core/interpreter/text_crossing.h"
#include "engine/core/interpreter/ticks.h"

namespace kx::interpreter {
namespace {

using OnError = CallFrame::OnError;

CallFrame* FindHandlerFrame(const Machine& machine) {
    for (CallFrame* frame = &machine.frame(); frame != nullptr; frame = frame->callerFrame()) {
        if (frame->onError == OnError::ResumeNext) return frame;
        if (frame->onError == OnError::GoTo && !frame->has(CallFrame::kInHandler)) return frame;
    }
    return nullptr;
}

size_t CurrentStatement(const Machine& machine) {
    return machine.frame().procedure->statementOf(machine.registers.current);
}

void RecordError(moxThread& thread, const RaisedError& error) {
    const PreparedProcedure& procedure = *thread.machine.frame().procedure;
    thread.error = {procedure.module.handle, static_cast<int16_t>(procedure.index),
                    procedure.lineOf(thread.machine.registers.current), error.code, error.text};
}

/// Puts the position at the start of the statement that failed.
void Rewind(Machine& machine) {
    const PreparedProcedure& procedure = *machine.frame().procedure;
    machine.registers.next = procedure.firstStepOf(CurrentStatement(machine));
    machine.registers.top = machine.registers.frame + procedure.frameSize;
}

/// Goes on as if the failed statement were done. One that had not begun is run now.
void PassOverError(moxThread& thread) {
    AbandonStatement(thread);
    if (!std::exchange(thread.machine.inPrologue, false)) SkipToNextStatement(thread, CurrentStatement(thread.machine));
}

void EnterHandler(moxThread& thread) {
    Machine& machine = thread.machine;
    CallFrame& frame = machine.frame();
    frame.errorStatement = static_cast<uint32_t>(CurrentStatement(machine));
    frame.set(CallFrame::kErrorInPrologue, std::exchange(machine.inPrologue, false));
    frame.set(CallFrame::kInHandler);
    AbandonStatement(thread);
    machine.registers.next = frame.procedure->stepAt(frame.handlerOffset);
}

/// Gives 0 if the run goes on, from the registers' position; else the status it leaves with. May raise in turn.
Error HandleRunError(moxThread& thread, const RaisedError& error) {
    Machine& machine = thread.machine;
    thread.suspension.resuming = false;
    if (error.code == Error::SuspendedInReport) {
        Rewind(machine);
        thread.state = ThreadState::Suspended;
        return Error::Suspended;
    }

    const bool handlersMayTakeIt = error.isTrappable && ToStatus(error.code) > 0;
    CallFrame* const handlerFrame = handlersMayTakeIt ? FindHandlerFrame(machine) : nullptr;
    // The message is spelt as the module that raised it spells its text, and is recorded for the module that takes
    // it, which spells it so too.
    const platform::ScriptEncoding raisedIn = machine.module().encoding;
    while (handlerFrame != nullptr && &machine.frame() != handlerFrame) {
        // Whatever else fails on the way, the first error is the one to handle; and the call statement has begun.
        UnwindCallFrame(thread);
        machine.inPrologue = false;
    }

    const RecordedError previous = thread.error;
    const platform::ScriptEncoding takenIn = machine.module().encoding;
    if (takenIn != raisedIn && !error.text.empty()) [[unlikely]] {
        RaisedError taken = error;
        taken.text = ErrorMessage{platform::TextInEncoding(error.text.view(), raisedIn, takenIn), takenIn};
        RecordError(thread, taken);
    } else {
        RecordError(thread, error);
    }
    Rewind(machine);

    if (handlerFrame != nullptr) {
        handlerFrame->onError == OnError::GoTo ? EnterHandler(thread) : PassOverError(thread);
        return Error::None;
    }

    const Step* const position = machine.registers.next;
    const bool hostMayTakeIt = error.isTrappable && error.code != Error::Halted;
    const Error answer = hostMayTakeIt ? CallStatementCallback(thread, error.code) : error.code;
    if (Failed(answer)) {
        thread.state = ThreadState::Stopped;
        if (answer == Error::SuspendedInReport) return Error::Suspended;
        return ToStatus(answer) > 0 ? Error::UntrappedError : answer;
    }

    if (machine.frame().has(CallFrame::kInHandler)) thread.error = previous;
    // A host that has moved the position is not asking to skip anything.
    if (machine.registers.next != position) machine.inPrologue = true;
    PassOverError(thread);
    return Error::None;
}

void Dispatch(moxThread& thread) {
    const Registers& registers = thread.machine.registers;
    LookUpBetweenSteps(thread);
    while (registers.next != nullptr) registers.next->run(registers.next, registers.frame, registers.top, thread);
}

/// Calls `begin` and runs on from there, handling errors.
template <class Begin>
Error RunPcode(moxThread& thread, Begin begin) {
    Machine& machine = thread.machine;
    machine.outcome = Error::None;
    std::optional<RaisedError> error;
    for (;;) {
        // Where the handling of an error began. Handling that fails on the same error without leaving a frame or
        // entering its handler would fail so for ever (memory that stays short, a host that raises it again), so
        // that error stops the run instead of being offered to the handlers and the host once more.
        const std::byte* const handlingIn = error ? machine.registers.frame : nullptr;
        const bool handlingInHandler = error && machine.frame().has(CallFrame::kInHandler);
        const Error handling = error ? error->code : Error::None;
        bool isHandling = error.has_value();
        try {
            if (!error) {
                begin();
            } else if (const Error status = HandleRunError(thread, *error); Failed(status)) {
                return status;
            }
            isHandling = false;
            Dispatch(thread);
            return machine.outcome;
        } catch (const RaisedError& raised) {
            error = raised;
        } catch (...) {
            error = RaisedError{CurrentExceptionAsError()};
        }
        if (!machine.hasFrame()) return Error::None;
        if (isHandling && handlingIn == machine.registers.frame && handling == error->code &&
            handlingInHandler == machine.frame().has(CallFrame::kInHandler)) {
            error->isTrappable = false;
        }
    }
}

/// Calls the routine that asked for suspension again. Its statement has begun, so no trap must come between.
void RepeatCall(moxThread& thread) {
    const Registers& registers = thread.machine.registers;
    thread.suspension.resuming = true;
    const Handler handler = thread.machine.frame().procedure->handlerOf(registers.current);
    LookUp(thread);
    handler(registers.current, registers.frame, registers.top, thread);
}

void Reposition(moxThread& thread, ResumeMode mode) {
    Machine& machine = thread.machine;
    thread.suspension.requested = machine.suspendsAtStatement = false;
    if (std::exchange(machine.suspendedInCall, false)) {
        if (mode != ResumeMode::Next) return RepeatCall(thread);
        Rewind(machine);
        thread.check(thread.suspension.abandon(thread.handle()));
    } else if (machine.registers.next == nullptr) {
        // HALT has been carried out, and what follows it is the rest of its statement.
        machine.registers.next = machine.registers.current + 1;
        if (mode != ResumeMode::Next) return;
    }
    if (mode == ResumeMode::Next) return PassOverError(thread);

    machine.inPrologue = false;
    AbandonStatement(thread);
    if (mode == ResumeMode::Quietly) {
        // The trap takes the mark back, so there must be one.
        machine.alreadyReported = machine.registers.next;
        machine.frame().procedure->trace(true);
    }
}

}  // namespace

Error RunThread(moxThread& thread) {
    return RunPcode(thread, [] {});
}

Error RunThread(moxThread& thread, ResumeMode mode) {
    return RunPcode(thread, [&] { Reposition(thread, mode); });
}

}  // namespace kx::interpreter
