#include "engine/core/interpreter/ticks.h"

#include <utility>

#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread_list.h"
#include "engine/core/interpreter/dispatch.h"
#include "engine/core/interpreter/frames.h"
#include "engine/core/interpreter/prepared_procedure.h"
#include "engine/core/interpreter/runtime_call.h"
#include "platform/process/clock.h"

namespace kx {

void StatementCallback::setPeriod(int16_t period) {
    period_ = period;
    countdown_ = statementsPerTick();
    restartClock();
    for (const auto& thread : instance_.state<ThreadList>().threads) {
        thread->machine.tracing = false;
        if (thread->state == ThreadState::Running) interpreter::LookUp(*thread);
    }
}

bool StatementCallback::isOverdue() const {
    return period_ > 1 && platform::CurrentClock().coarseMilliseconds() >= deadline_;
}

bool StatementCallback::countStatement() {
    if (!countsStatements()) return isOverdue();
    if (--countdown_ > 0) return false;
    countdown_ = statementsPerTick();
    return true;
}

void StatementCallback::restartClock() {
    if (period_ > 1) deadline_ = platform::CurrentClock().coarseMilliseconds() + period_;
}

namespace interpreter {
namespace {

/// Loop passes and calls between two looks at the clock: some microseconds' worth.
constexpr int32_t kFullBudget = 1024;

bool NeedsStatements(moxThread& thread) {
    const StatementCallback& callback = thread.owner().state<StatementCallback>();
    return callback.countsStatements() || thread.hasPendingError() || thread.machine.suspendsAtStatement ||
           callback.isOverdue();
}

Error AskHost(moxThread& thread, const StatementCallback& callback, Error reason) {
    const RuntimeCall call{thread};
    if (callback.form != MOX_CALLBACK_EXTENDED) {
        return ToError(reinterpret_cast<MOXSTATEMENTPROC>(callback.routine)(ToStatus(reason)));
    }
    thread.busy = true;
    const MOXSTATUS answer = reinterpret_cast<MOXSTATEMENTPROCEX>(callback.routine)(ToStatus(reason), thread.handle());
    thread.busy = false;
    return ToError(answer);
}

[[gnu::noinline]] void BeginStatement(moxThread& thread, PreparedProcedure& procedure, const Step* step) {
    Machine& machine = thread.machine;
    const bool reported = std::exchange(machine.alreadyReported, nullptr) == step;
    ReleasePendingTemporaries(thread);

    machine.inPrologue = true;
    thread.raisePendingError();
    machine.inPrologue = false;

    StatementCallback& callback = thread.owner().state<StatementCallback>();
    if (procedure.statements[procedure.statementOf(step)].hasBreakpoint) {
        if (!reported) InvokeStatementCallback(thread, Error::Breakpoint);
    } else if (callback.countStatement() && !reported) {
        InvokeStatementCallback(thread, Error::None);
        callback.restartClock();
    }

    if (machine.suspendsAtStatement || thread.suspension.requested) thread.raiseUntrappable(Error::SuspendedInReport);

    if (!NeedsStatements(thread)) {
        procedure.trace(false);
        machine.tracing = false;
    }
    LookUp(thread);
}

}  // namespace

void LookUp(moxThread& thread) {
    Machine& machine = thread.machine;
    if (!machine.hasFrame() || !NeedsStatements(thread)) {
        machine.budget = kFullBudget;
        return;
    }
    // With no budget every call comes here too, and so traces its callee.
    machine.budget = 0;
    machine.frame().procedure->trace(true);
    if (std::exchange(machine.tracing, true)) return;
    for (CallFrame* frame = machine.frame().callerFrame(); frame != nullptr; frame = frame->callerFrame()) {
        frame->procedure->trace(true);
    }
}

void LookUpBetweenSteps(moxThread& thread) {
    if (thread.machine.suspendedInCall) return;
    thread.machine.suspendsAtStatement |= std::exchange(thread.suspension.requested, false);
    LookUp(thread);
}

void StatementTrap(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Registers& registers = thread.machine.registers;
    PreparedProcedure& procedure = *CallFrame::Of(frame).procedure;
    registers.current = step;
    Yield(step, top, thread);
    BeginStatement(thread, procedure, step);
    if (registers.next != step) return;  // The host has moved the position.
    return procedure.handlerOf(step)(step, frame, top, thread);
}

Error CallStatementCallback(moxThread& thread, Error reason) {
    Instance& instance = thread.owner();
    if (instance.control.haltRequested || thread.haltRequested) return Error::Halted;
    if (reason == Error::DialogEnded) return reason;

    // Found, not made: an instance that never set a callback has none, and reporting an error must not need memory.
    const StatementCallback* const found = instance.findState<StatementCallback>();
    if (found == nullptr || found->routine == nullptr) return reason;
    const StatementCallback& callback = *found;
    ThreadDialog* const dialog = thread.servedDialog;
    const bool isTimedTick = reason == Error::None && !callback.countsStatements();
    if (dialog && isTimedTick && !instance.has(MOX_INSTANCE_TICKS_IN_DIALOGS)) return reason;

    if (dialog) dialog->beginStatementCallback();
    const Error answer = AskHost(thread, callback, reason);
    if (dialog && thread.servedDialog == dialog) dialog->endStatementCallback();

    if (thread.pending.code == Error::Halted) return TakeContextError(thread);
    return answer == Error::Suspended && reason != Error::Suspended ? Error::SuspendedInReport : answer;
}

void InvokeStatementCallback(moxThread& thread, Error reason) {
    const Error answer = CallStatementCallback(thread, reason);
    if (Failed(answer)) thread.raiseUntrappable(answer);
}

}  // namespace interpreter
}  // namespace kx
