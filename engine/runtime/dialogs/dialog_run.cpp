/*
 * Runs a dialog from opening to outcome. RunUserDialog checks that it may open, makes a
 * RunningDialog and gives it to UserDialogLoop, which handles pending actions and events in turn.
 * If the loop stops for a suspension, the dialog is left on the thread's suspension stack, and the
 * next call takes it from there instead of opening another. The two script entries share this path
 * and differ in what they make of the outcome. DLGRUNKILLROUTINE deletes a dialog that was left on
 * the stack.
 */
#include "engine/runtime/dialogs/dialog_run.h"

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread_run.h"
#include "engine/core/interpreter/runtime_call.h"
#include "platform/messages/pump.h"

namespace kx::runtime {
namespace {

/// A request to halt wakes nobody, so a wait must end now and then to look for one.
constexpr int kLongestWaitMilliseconds = 100;
/// Between two idle calls, so that a function which always wants more does not take a whole processor.
constexpr int kIdleMilliseconds = 10;

void CheckMayOpen(moxThread& thread, const DialogDescription& description) {
    RunningDialog* caller = RunningDialog::ServedBy(thread);
    if (caller && caller->function().isChangingFocus()) thread.raise(Error::FocusIsChanging);
    // Walks outward through the dialogs that are already open, so the new one is not counted: with
    // a limit of 2, two enclosing dialogs pass and a third raises.
    for (int depth = 1; caller; caller = RunningDialog::ServedBy(caller->ownerThread()), ++depth) {
        if (depth > thread.owner().texts.settings().activeDialogLimit) thread.raise(Error::TooManyDialogs);
    }
    // ChooseDefaultButton returns a reference and relies on there being a button.
    if (!description.hasButton()) thread.raise(Error::DialogNeedsButton);
    // Else a damaged module would have us write outside the record.
    if (description.origin == DialogOrigin::Script && !description.hasSoundFields())
        thread.raise(Error::DialogNotDeclared);
}

void TakeEvents(RunningDialog& dialog, bool mayWait) {
    bool isQuiet;
    {
        // The scope covers the pump and the wait but ends before DialogIdleCall. Messages that end
        // the wait are handled in the next round.
        const RuntimeCall call{dialog.ownerThread()};
        isQuiet = !platform::PumpMessages();
        if (isQuiet && mayWait)
            platform::WaitForMessages(dialog.wantsIdleCalls() ? kIdleMilliseconds : kLongestWaitMilliseconds);
    }
    dialog.DialogIdleCall(isQuiet);
}

/// Returns when the dialog has closed (true), or the thread is to be suspended.
bool UserDialogLoop(RunningDialog& dialog, Waiting waiting, bool isResuming) {
    moxThread& thread = dialog.ownerThread();
    // A caller that blocks, or a thread that is not running, never leaves the loop for a
    // suspension; it waits in the pump instead.
    const bool maySuspend = waiting == Waiting::MaySuspend && thread.state == ThreadState::Running;
    // The host gets control back after each look at the events, and before the first.
    for (bool hostIsDue = !isResuming;; hostIsDue = true) {
        if (IsHaltRequested(thread)) {
            thread.suspension.requested = false;
            thread.raiseUntrappable(Error::Halted);
        }
        dialog.ProcessPendingActions();
        // Tested before isClosing, since the actions just processed may have asked for a
        // suspension. A dialog that is also closing then returns true after the thread resumes.
        if (maySuspend && thread.suspension.requested) return false;
        if (dialog.isClosing()) return true;

        const bool suspends = maySuspend && thread.owner().has(MOX_INSTANCE_SUSPEND_WAITS);
        if (suspends && hostIsDue) {
            thread.requestSuspension();
            return false;
        }
        TakeEvents(dialog, !suspends);
    }
}

// Undoes LeaveWithThread in reverse: the dialog was pushed last, so it is popped first, and only
// the dialog can tell whether an entry for its function lies beneath.
std::unique_ptr<RunningDialog> TakeBack(moxThread& thread) {
    std::unique_ptr<RunningDialog> dialog{reinterpret_cast<RunningDialog*>(*thread.suspension.pop())};
    if (dialog->function().isBeingCalled()) thread.suspension.pop();
    thread.suspension.resuming = false;
    return dialog;
}

void LeaveWithThread(moxThread& thread, std::unique_ptr<RunningDialog> dialog) {
    if (dialog->function().isBeingCalled())
        thread.suspension.push(reinterpret_cast<intptr_t>(&dialog->function()), CALLDLGFUNCKILLROUTINE);
    // From here the entry on the stack owns the dialog. The release comes after the push, so the
    // pointer keeps ownership until the entry exists.
    thread.suspension.push(reinterpret_cast<intptr_t>(dialog.get()), DLGRUNKILLROUTINE);
    static_cast<void>(dialog.release());
}

std::optional<RunningDialog::Outcome> RunScriptDialog(moxThread& thread, void* record, const StringDescr& handle) {
    auto description = DescriptionOf(handle);
    // When resuming, a missing description does not matter, because the dialog that is taken back
    // already has its own.
    if (!description && !IsResumingDialog(thread))
        thread.raise(handle.text == 0 ? Error::InvalidProcedureCall : Error::DialogNotDeclared);
    return RunUserDialog(thread, std::move(description), DialogRecord{record}, Waiting::MaySuspend);
}

}  // namespace

bool IsResumingDialog(const moxThread& thread) {
    return thread.suspension.resuming && thread.runningDialog != nullptr;
}

std::optional<RunningDialog::Outcome> RunUserDialog(moxThread& thread,
                                                    std::shared_ptr<const DialogDescription> description,
                                                    DialogRecord record, Waiting waiting) {
    const bool isResuming = IsResumingDialog(thread);
    std::unique_ptr<RunningDialog> dialog;
    if (isResuming) {
        dialog = TakeBack(thread);
    } else {
        // The description may be null only when resuming; here it is dereferenced.
        CheckMayOpen(thread, *description);
        thread.suspension.resuming = false;
        dialog = std::make_unique<RunningDialog>(thread, std::move(description), record);
        dialog->open();
    }

    if (!UserDialogLoop(*dialog, waiting, isResuming)) {
        LeaveWithThread(thread, std::move(dialog));
        return std::nullopt;
    }
    // Copied out first, so that the dialog is gone before a failure is raised. CommandFailed is
    // left to the caller: the statement raises it, the function returns the value.
    const RunningDialog::Outcome outcome = dialog->outcome();
    dialog.reset();
    if (outcome.error != Error::CommandFailed) thread.check(outcome.error);
    return outcome;
}

void dialogStatement(moxThread& thread, void* record, StringDescr& handle) {
    if (const auto outcome = RunScriptDialog(thread, record, handle)) thread.check(outcome->error);
}

int16_t dialogFunction(moxThread& thread, void* record, StringDescr& handle) {
    return RunScriptDialog(thread, record, handle).value_or(RunningDialog::Outcome{}).value;
}

}  // namespace kx::runtime

MOXSTATUS kx::host::entries::DLGRUNKILLROUTINE(MOX_HCONTEXT, intptr_t run) {
    const kx::EngineFpuScope fpu;
    delete reinterpret_cast<kx::runtime::RunningDialog*>(run);
    return 0;
}
