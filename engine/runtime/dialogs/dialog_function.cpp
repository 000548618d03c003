/*
 * Calls a dialog's function for the actions in its queue, through the host's callback or as a
 * script procedure on a thread made for it. CallDialogFunction wraps the front action in a
 * DialogFunctionCall. If the call stops in a way that can be resumed, it is kept in call_ and the
 * owner thread is asked to suspend; the next CallDialogFunction carries on with it. While script
 * code runs, the owner's state callback is replaced, so that requests to suspend or halt reach the
 * script thread as well.
 */
#include "engine/runtime/dialogs/dialog_function.h"

#include <array>
#include <utility>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/instance/thread_list.h"
#include "engine/core/instance/thread_run.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/core/values/variant.h"

namespace kx::runtime {

/// The arguments and the result of one call, each in both of the forms that a script's function may declare.
class DialogFunctionCall {
public:
    // Members are initialised in the order of their declaration, so `action` and `value` must stay
    // declared before the Variants made from them.
    DialogFunctionCall(Context& context, std::string_view controlName, const PendingAction& pending)
        : name(controlName),
          action(pending.action),
          value(pending.value),
          context_(context),
          resultVariant_(context),
          nameVariant_(context),
          actionVariant_(context, Variant::ofInteger(action)),
          valueVariant_(context, Variant::ofLong(value)) {}
    ~DialogFunctionCall() { FreeStringDescr(nameText_); }

    // The pointers, in the order result, name, action, value, lead into this object, which must
    // therefore stay in place until the script's frames are gone. Only the declared form of the
    // name is filled in.
    std::array<void*, 4> argumentsFor(const DialogFunctionTarget& target) {
        context_.check(target.variantName ? SetVariantText(context_, nameVariant_, name)
                                          : SetStringDescr(context_.heap(), nameText_, name));
        const auto either = [](bool isVariant, Variant* variant, void* plain) { return isVariant ? variant : plain; };
        return {either(target.variantResult, &resultVariant_, &result_),
                either(target.variantName, &nameVariant_, &nameText_),
                either(target.variantAction, &actionVariant_, &action),
                either(target.variantValue, &valueVariant_, &value)};
    }

    // A Variant that cannot be converted to Integer counts as 0.
    int16_t resultOf(const DialogFunctionTarget& target) {
        if (!target.variantResult) return result_;
        ScopedVariant number{context_};
        return Failed(_MOXVARIANTCHANGETYPE(context_, number, resultVariant_, VarType::Integer)) ? 0
                                                                                                 : number.value.integer;
    }

    // An owned copy, since callHost passes its c_str() and a suspended call can last longer than
    // the view it was made from.
    const std::string name;
    int16_t action;
    int32_t value;

private:
    Context& context_;
    int16_t result_ = 0;
    StringDescr nameText_{};
    ScopedVariant resultVariant_;
    ScopedVariant nameVariant_;
    ScopedVariant actionVariant_;
    ScopedVariant valueVariant_;
};

namespace {

constexpr size_t kMostPendingActions = 20;

/// The run leaves with `status`, so that the host sees why the dialog function has stopped.
void RequestThreadSuspend(moxThread& thread, Error status) {
    // The outcome is replaced even if a suspension is already under way; only the request is not
    // repeated.
    thread.machine.outcome = status;
    if (!thread.suspension.requested) thread.requestSuspension();
}

}  // namespace

// Only a script's function needs a thread of its own. The link in servedDialog marks the thread as
// this dialog's, and scriptThread relies on it.
DialogFunction::DialogFunction(ThreadDialog& dialog, moxThread& owner, const DialogDescription& description)
    : dialog_(dialog), owner_(owner), description_(description) {
    if (description.function.kind != DialogFunctionTarget::Kind::Script) return;
    moxThread* created = nullptr;
    const Error status = CreateThread(owner.owner(), 0, created);
    // The owner is entered again before a failure is raised on it.
    owner.enter();
    owner.check(status);
    scriptThread_ = created;
    if (moxThread::fromHandle(created) == nullptr) return;
    created->parentWindow = owner.parentWindow;
    created->servedDialog = &dialog;
}

DialogFunction::~DialogFunction() {
    // Has to come first: it finds the script thread through servedDialog, which is cleared below.
    abandonCall();
    for (const HMOXTHREAD handle : hostThreads_) {
        moxThread* const bound = moxThread::fromHandle(handle);
        // A bound thread may have ended or moved to another dialog since, so only a link that
        // still leads here is cut.
        if (bound && bound->servedDialog == &dialog_) bound->servedDialog = nullptr;
    }
    if (moxThread* const own = scriptThread()) {
        own->servedDialog = nullptr;
        DestroyThread(*own);
    }
}

// Looks the handle up each time instead of keeping a pointer. A thread that has gone, or that no
// longer serves this dialog, gives null.
moxThread* DialogFunction::scriptThread() const {
    moxThread* const own = moxThread::fromHandle(scriptThread_);
    return own && own->servedDialog == &dialog_ ? own : nullptr;
}

// The host thread bound last takes precedence; without a valid one the script thread serves.
moxThread* DialogFunction::thread() const {
    moxThread* const bound = hostThreads_.empty() ? nullptr : moxThread::fromHandle(hostThreads_.back());
    return bound && bound->servedDialog == &dialog_ ? bound : scriptThread();
}

void DialogFunction::bindThread(moxThread& thread) {
    // Taken out first, so that a thread bound twice is listed once, and as the latest.
    unbindThread(thread);
    hostThreads_.push_back(&thread);
    thread.servedDialog = &dialog_;
    thread.parentWindow = owner_.parentWindow;
}

void DialogFunction::unbindThread(moxThread& thread) {
    std::erase(hostThreads_, &thread);
    thread.servedDialog = nullptr;
}

void DialogFunction::QueueDialogAction(PendingAction action) {
    // With 20 actions waiting a new one is dropped without notice; those already queued keep their
    // places.
    if (queue_.size() < kMostPendingActions) queue_.push_back(std::move(action));
}

// The queue must not be empty.
PendingAction DialogFunction::takeAction() {
    PendingAction action = std::move(queue_.front());
    queue_.pop_front();
    return action;
}

// Needs an action in the queue and leaves it there; takeAction removes it. Returns nullopt while
// the call is suspended and an answer once it is over, whether it succeeded or failed for good.
std::optional<DialogFunction::Answer> DialogFunction::CallDialogFunction() {
    const bool isResuming = call_ != nullptr;
    if (const PendingAction& pending = queue_.front(); !isResuming) {
        const std::string_view name = pending.item ? description_.nameOf(*pending.item) : "";
        call_ = std::make_unique<DialogFunctionCall>(owner_, name, pending);
    }

    const bool isScript = description_.function.kind == DialogFunctionTarget::Kind::Script;
    Answer answer;
    answer.status = isScript ? callScript(isResuming) : callHost(answer.result);
    // A script's function that has failed without stopping anywhere has nothing that could be resumed.
    const moxThread* const own = scriptThread();
    // A host's callback can always be called again with the same values. A script can go on only
    // if its thread is still in the middle of something.
    const bool mayGoOn = !isScript || (own && own->state != ThreadState::Idle);
    // Halted and DialogEnded end the call for good, so they are passed on as an answer instead of
    // suspending the owner.
    if (mayGoOn && Failed(answer.status) && answer.status != Error::Halted && answer.status != Error::DialogEnded) {
        RequestThreadSuspend(owner_, answer.status);
        return std::nullopt;
    }
    // Must be read before abandonCall destroys the call that holds it.
    if (isScript && !Failed(answer.status)) answer.result = call_->resultOf(description_.function);
    abandonCall();
    return answer;
}

void DialogFunction::abandonCall() {
    // Its frames still point at the arguments.
    if (moxThread* const own = scriptThread()) HaltThread(*own);
    call_.reset();
}

Error DialogFunction::callHost(int16_t& result) {
    const MOXDLGFUNCPROC callback = owner_.owner().state<DialogHooks>().function;
    // The host may have removed its callback since the block ran; the call then succeeds and
    // `result` stays as it was.
    if (!callback) return Error::None;
    const DialogFunctionTarget& target = description_.function;
    const RuntimeCall hostCall{owner_};
    return ToError(callback(owner_.handle(), call_->name.c_str(), call_->action, call_->value, &result, target.module,
                            target.procedure, owner_.currentObject().value_or(nullptr)));
}

Error DialogFunction::callScript(bool isResuming) {
    moxThread* const own = scriptThread();
    if (!own) return Error::NotAThread;
    const DialogFunctionTarget& target = description_.function;
    // When resuming, the script's frames already hold the pointers from the first call.
    const std::array<void*, 4> arguments = isResuming ? std::array<void*, 4>{} : call_->argumentsFor(target);
    const int16_t hostMode = owner_.suspension.resumeMode;
    // The host's choice is passed on for these two modes; with any other the script thread resumes
    // with Retry.
    const bool isKnownMode = hostMode == MOX_RESUME_NEXT || hostMode == MOX_RESUME_QUIETLY;

    // From here until the run returns, state changes of the owner go to forwardThreadState, which
    // finds this object through the callback data and passes them on to the host's callback.
    hostStateCallback_ = std::exchange(owner_.stateCallback, CALLDLGFUNCSUSPENDCB);
    hostStateData_ = std::exchange(owner_.stateCallbackData, reinterpret_cast<intptr_t>(this));
    // So that the function's own calls into the host are made with the host's floating-point settings.
    const RuntimeCall nestedRun{owner_};
    const Error status = isResuming ? ResumeThread(*own, isKnownMode ? ResumeMode{hostMode} : ResumeMode::Retry)
                                    : CallProcedure(*own, target.module, target.procedure, arguments.data(),
                                                    owner_.currentObject().value_or(nullptr));
    // If the callback was replaced during the run, the newer one stays; putting the old one back
    // would undo that change.
    if (owner_.stateCallback == CALLDLGFUNCSUSPENDCB) {
        owner_.stateCallback = hostStateCallback_;
        owner_.stateCallbackData = hostStateData_;
    }
    return status;
}

// The script thread is dealt with first. If that fails, the host's callback is not asked and the
// failure is returned; reasons other than these two go to the host alone.
Error DialogFunction::forwardThreadState(int16_t reason, MOX_HCONTEXT context) {
    Error status = Error::None;
    if (moxThread* const own = scriptThread()) {
        if (reason == MOX_STATE_SUSPEND_REQUESTED) status = own->requestSuspension();
        if (reason == MOX_STATE_HALT_POSTED) status = HaltThread(*own);
    }
    if (Failed(status) || !hostStateCallback_) return status;
    return ToError(hostStateCallback_(reason, context, hostStateData_));
}

}  // namespace kx::runtime

using kx::runtime::DialogFunction;

// `call` is the address of the DialogFunction that callScript stored as callback data, so the
// object must still exist.
MOXSTATUS kx::host::entries::CALLDLGFUNCSUSPENDCB(int16_t reason, MOX_HCONTEXT context, intptr_t call) {
    if (call == 0) return kx::ToStatus(kx::Error::InvalidProcedureCall);
    return kx::ExportStatus(
        [&] { return reinterpret_cast<DialogFunction*>(call)->forwardThreadState(reason, context); });
}

// Ends a suspended call without an answer; its action stays in the queue.
MOXSTATUS kx::host::entries::CALLDLGFUNCKILLROUTINE(MOX_HCONTEXT, intptr_t call) {
    if (call == 0) return kx::ToStatus(kx::Error::InvalidProcedureCall);
    return kx::ExportStatus([&] { reinterpret_cast<DialogFunction*>(call)->abandonCall(); });
}
