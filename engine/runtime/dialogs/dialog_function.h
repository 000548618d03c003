// Calls a dialog's function. What the user does is only queued; the dialog's loop makes the calls, one at a time.
// A script's function runs on a thread of its own. When that stops or is suspended, so is the thread that shows the
// dialog, and the call goes on when the host resumes that one.
#pragma once

#include <kx/dialogs.h>
#include <kx/thread.h>

#include <deque>
#include <memory>
#include <optional>

#include "engine/core/values/errors.h"
#include "engine/runtime/dialogs/dialog_description.h"

namespace kx {
class ThreadDialog;
}

namespace kx::runtime {

struct PendingAction {
    int16_t action = 0;  ///< A MOX_ACTION_ value.
    const DialogItem* item = nullptr;
    int32_t value = 0;
    /// Put into the control just before the call.
    std::optional<std::string> textToSet;
};

class DialogFunctionCall;

class DialogFunction {
public:
    struct Answer {
        Error status = Error::None;  ///< If it is a failure, the dialog must end.
        int16_t result = 0;
    };

    /// Makes the thread that a script's function runs on; raises if it cannot.
    DialogFunction(ThreadDialog& dialog, moxThread& owner, const DialogDescription& description);
    DialogFunction(const DialogFunction&) = delete;
    DialogFunction& operator=(const DialogFunction&) = delete;
    ~DialogFunction();

    bool exists() const { return description_.function.kind != DialogFunctionTarget::Kind::None; }

    /// The thread whose Dlg statements act on the dialog; null if there is none.
    moxThread* thread() const;
    /// Makes that a thread of the host's, or ends that.
    void bindThread(moxThread& thread);
    void unbindThread(moxThread& thread);

    /// Drops the action when 20 are waiting.
    void QueueDialogAction(PendingAction action);
    /// The action that is being called, or is next.
    const PendingAction* nextAction() const { return queue_.empty() ? nullptr : &queue_.front(); }
    PendingAction takeAction();

    /// Makes the call for `nextAction`, or goes on with it. Nothing when the owner thread is to be suspended first.
    std::optional<Answer> CallDialogFunction();
    /// A call has begun and not ended.
    bool isBeingCalled() const { return call_ != nullptr; }
    bool isChangingFocus() const { return call_ && queue_.front().action == MOX_ACTION_FOCUS; }
    void abandonCall();

    /// Tells the function's thread of a suspension or halt that the host asks of the owner while the call runs.
    Error forwardThreadState(int16_t reason, MOX_HCONTEXT context);

private:
    Error callHost(int16_t& result);
    Error callScript(bool isResuming);
    moxThread* scriptThread() const;

    ThreadDialog& dialog_;
    moxThread& owner_;
    const DialogDescription& description_;
    // Handles, since a host may destroy any thread.
    HMOXTHREAD scriptThread_ = nullptr;
    std::vector<HMOXTHREAD> hostThreads_;

    std::deque<PendingAction> queue_;
    std::unique_ptr<DialogFunctionCall> call_;
    MOXTHREADSTATEPROC hostStateCallback_ = nullptr;
    intptr_t hostStateData_ = 0;
};

}  // namespace kx::runtime
