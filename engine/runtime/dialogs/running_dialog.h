// An open dialog: its window, and what the user's commands and its function's answers do to it.
// Events from the window only change values and queue actions. Script code runs from ProcessPendingActions alone.
#pragma once

#include "engine/core/instance/thread.h"
#include "engine/runtime/dialogs/control_values.h"
#include "engine/runtime/dialogs/dialog_function.h"

namespace kx::runtime {

class RunningDialog final : public ThreadDialog, public Context, platform::DialogListener {
public:
    struct Outcome {
        Error error = Error::None;  ///< Error::CommandFailed after Cancel, and when the window was destroyed.
        int16_t value = 0;          ///< -1 for OK, a push button's number from 1, or what DlgEnd gave.
    };

    /// Becomes the dialog that `thread` shows. It has no window yet.
    RunningDialog(moxThread& thread, std::shared_ptr<const DialogDescription> description, DialogRecord record);
    ~RunningDialog() override;

    /// Null unless that is the handle of one that exists.
    static RunningDialog* Find(HMOXDIALOG handle);
    /// The dialog whose function the thread runs, or null.
    static RunningDialog* ServedBy(const moxThread& thread) { return static_cast<RunningDialog*>(thread.servedDialog); }

    /// Makes the window, through the host if that wants to; raises if there is none afterwards.
    void open();
    /// MOXCREATEDIALOGINDIRECT and USERDLG.
    HMOXDIALOG createWindow(const void* dialogTemplate, uintptr_t owner, MOXDIALOGPROC procedure);
    bool handleMessage(uint16_t message, int id, intptr_t detail);
    /// The view's event, and DLGMESSAGEHOOK.
    void focusChanged(int id) noexcept override;

    /// Calls the dialog function until no action is left, the dialog closes or the thread is to be suspended.
    void ProcessPendingActions();
    /// Queues an idle call if one is due. `isQuiet` says that the last look found no events.
    void DialogIdleCall(bool isQuiet);
    bool wantsIdleCalls() const { return function_.exists() && wantsIdleCalls_; }

    bool hasWindow() const { return view_ != nullptr; }
    bool isClosing() const { return outcome_.has_value(); }
    const Outcome& outcome() const { return *outcome_; }
    /// Only the first outcome counts.
    void close(Outcome outcome);

    const DialogDescription& description() const { return *description_; }
    platform::DialogView& view() const { return *view_; }
    ControlValues& values() { return *values_; }
    DialogFunction& function() { return function_; }

    /// The control that the dialog function believes to have the focus; null before any has.
    const DialogItem* focusedItem() const { return description_->itemWithId(focusId_); }
    /// Moves the focus without telling the function; false for a control that cannot take it.
    bool moveFocus(const DialogItem& item);
    /// After a control has been disabled or hidden, which moves the focus off it.
    void followFocus();
    void setEndValue(int16_t value) { endValue_ = value; }

    moxThread& ownerThread() override { return *thread(); }
    moxThread* functionThread() override { return function_.thread(); }
    int16_t stateWord() const override { return function_.isBeingCalled(); }
    void beginStatementCallback() override;
    void endStatementCallback() override;

    std::optional<uint32_t> currentModule() override { return description_->function.module; }

    intptr_t hostValue = 0;

private:
    void commandGiven(int id) noexcept override;
    void selectionChanged(int id) noexcept override;
    void mouseUsed() noexcept override { hasSeenMouse_ = true; }
    void destroyed() noexcept override;

    void initialise();
    void place();
    void show();
    const DialogItem* focusCandidate() const;
    bool handleCommand(int id, intptr_t detail);
    void HandleControlCommand(const DialogItem& item, intptr_t detail);
    void pressButton(const DialogItem& button);
    void queue(PendingAction action);
    void finishAction(const PendingAction& action, int16_t result);
    /// What becomes of the user's input while the function runs.
    void holdInputForCall();
    void closeWithValues(int16_t value);

    const HMOXDIALOG handle_;
    const std::shared_ptr<const DialogDescription> description_;
    const DialogRecord record_;
    ThreadDialog* const outerDialog_;  ///< A host may show an input box on a thread that is waiting already.
    DialogFunction function_;

    MOXDIALOGPROC procedure_ = nullptr;
    std::unique_ptr<platform::DialogView> view_;
    std::optional<ControlValues> values_;
    platform::BaseUnits baseUnits_;
    int defaultId_ = platform::kNoControl;
    Error creationError_ = Error::OutOfMemory;
    bool isInitialised_ = false;

    int focusId_ = platform::kNoControl;
    bool wantsIdleCalls_ = true;
    bool hasSeenMouse_ = false;
    uint32_t idleCount_ = 0;
    int16_t endValue_ = 0;
    std::optional<Outcome> outcome_;
};

}  // namespace kx::runtime
