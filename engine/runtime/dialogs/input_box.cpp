/*
 * Asks the user for one line of text in a dialog that is built for each request. Script functions
 * and host entries turn their arguments into an InputRequest, and both end in RunInputBox, which
 * runs the dialog over a record that receives the text. If the run is suspended, the record is
 * handed to the thread's suspension stack, and the repeated call takes it back from there.
 * IBOXKILLROUTINE is the routine registered to free a record left on that stack.
 */
#include "engine/runtime/dialogs/input_box.h"

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread_list.h"
#include "engine/runtime/arguments.h"

namespace kx::runtime {
namespace {

// The places are x, y, width and height in dialog units within the box. The prompt ends at 5 + 120
// = 125, left of the buttons at 139, and the entry runs below both.
constexpr platform::Size kBoxSize{186, 103};
constexpr platform::Rect kPromptPlace{5, 13, 120, 64};
constexpr platform::Rect kEntryPlace{11, 82, 164, 12};
constexpr platform::Rect kOkPlace{139, 9, 37, 14};
constexpr platform::Rect kCancelPlace{139, 33, 37, 14};

/// The box's dialog record.
struct InputRecord {
    StringDescr text{};

    // Owning the text here frees it on every way out: after a normal end, on an exception and
    // through the kill routine.
    ~InputRecord() { FreeStringDescr(text); }
};

DialogDescription BuildInputBoxDialog(moxThread& thread, const InputRequest& request) {
    const platform::Rect place{request.position.x, request.position.y, kBoxSize.width, kBoxSize.height};
    DialogDescription box = BeginDialogDescription(DialogOrigin::InputBox, place);
    // The flag on the entry is all that sets a password box apart from an input box.
    const auto entryFlags = static_cast<uint16_t>(request.hidesText ? ControlVariant::NoEcho : ControlVariant::Plain);
    AddDialogItem(thread, box, {.type = ControlCode::Caption, .text = std::string{request.title}});
    AddDialogItem(thread, box, {ControlCode::Text, kPromptPlace, kNotGiven, std::string{request.prompt}});
    // Field 0 ties the entry to the start of the dialog record, which is the text of InputRecord.
    AddDialogItem(thread, box, {.type = ControlCode::TextBox, .units = kEntryPlace, .field = 0, .flags = entryFlags});
    AddDialogItem(thread, box, {ControlCode::OkButton, kOkPlace});
    AddDialogItem(thread, box, {ControlCode::CancelButton, kCancelPlace});
    EndDialogDescription(thread, box);
    return box;
}

std::string AskForScript(moxThread& thread, const Variant& prompt, const Variant& title, const Variant& defaultText,
                         const Variant& x, const Variant& y, bool hidesText) {
    // The request holds only views, so the converted arguments are kept in this array until
    // RunInputBox has returned.
    const ArgumentText texts[] = {{thread, prompt}, {thread, title}, {thread, defaultText}};
    // Each coordinate may be left out on its own; one that is given is converted to Integer.
    const auto coordinate = [&](const Variant& argument) {
        return IsMissing(argument) ? kNotGiven
                                   : int16_t{CoerceArgument(thread, argument, VarType::Integer).value.integer};
    };
    return RunInputBox(thread, {texts[0], texts[1], texts[2], {coordinate(x), coordinate(y)}, hidesText},
                       Waiting::MaySuspend);
}

// Null pointers stand for arguments left out: a text becomes empty, a coordinate kNotGiven. The
// request keeps views, so the host's strings must stay valid while the box is open.
InputRequest HostRequest(const StringDescr* prompt, const StringDescr* title, const StringDescr* defaultText,
                         const int16_t* x, const int16_t* y, uint16_t flags) {
    const auto text = [](const StringDescr* descr) { return descr ? TextOf(*descr) : ""; };
    return {text(prompt),
            text(title),
            text(defaultText),
            {x ? *x : kNotGiven, y ? *y : kNotGiven},
            (flags & MOX_INPUTBOX_HIDDEN) != 0};
}

// As this is noexcept, an error raised by the box has to be stopped within ExportValue. The answer
// is copied to the thread's heap, since the string from RunInputBox is gone when this returns.
StringDescr AskForHost(moxThread& thread, const InputRequest& request, Waiting waiting) noexcept {
    const EngineFpuScope fpu;
    return ExportValue(StringDescr{},
                       [&] { return MakeStringDescr(thread.heap(), RunInputBox(thread, request, waiting)); });
}

}  // namespace

// Entered once to open the box and, after a suspension, again to continue it. The second time the
// request is ignored, because the dialog and its record exist already.
std::string RunInputBox(moxThread& thread, const InputRequest& request, Waiting waiting) {
    std::unique_ptr<InputRecord> record;
    std::shared_ptr<DialogDescription> box;
    if (IsResumingDialog(thread)) {
        // Takes back ownership of the record that the suspended call released. `box` stays null,
        // as no new dialog is to be opened.
        record.reset(reinterpret_cast<InputRecord*>(*thread.suspension.pop()));
    } else {
        box = std::make_shared<DialogDescription>(BuildInputBoxDialog(thread, request));
        record = std::make_unique<InputRecord>();
        // The default goes into the record before the run, so that the entry starts with it.
        AssignStringDescr(thread, record->text, request.defaultText);
    }

    const auto outcome = RunUserDialog(thread, std::move(box), DialogRecord{&record->text}, waiting);
    // No outcome means that the run was suspended. The stack owns the record from here on, with
    // the routine that can free it, and `record` is null.
    if (!outcome) thread.suspension.push(reinterpret_cast<intptr_t>(record.release()), IBOXKILLROUTINE);
    // The outcome is tested first because the record is gone after a suspension. Cancelling gives
    // the same empty string as confirming an empty entry.
    return std::string{outcome && !Failed(outcome->error) ? TextOf(record->text) : ""};
}

std::string inputBox(moxThread& thread, const Variant& prompt, const Variant& title, const Variant& defaultText,
                     const Variant& x, const Variant& y) {
    return AskForScript(thread, prompt, title, defaultText, x, y, false);
}

std::string passwordBox(moxThread& thread, const Variant& prompt, const Variant& title, const Variant& defaultText,
                        const Variant& x, const Variant& y) {
    return AskForScript(thread, prompt, title, defaultText, x, y, true);
}

}  // namespace kx::runtime

using namespace kx;
using namespace kx::runtime;

// Must delete the same type that RunInputBox released; the destructor frees the text with it.
MOXSTATUS kx::host::entries::IBOXKILLROUTINE(MOX_HCONTEXT, intptr_t box) {
    delete reinterpret_cast<InputRecord*>(box);
    return 0;
}

// Runs the box on a thread created for this call alone. If that thread cannot be created, the
// answer stays empty.
StringDescr kx::host::entries::MOXINPUTBOX(HMOX instance, const StringDescr* prompt, const StringDescr* title,
                                           const StringDescr* defaultText, const int16_t* x, const int16_t* y,
                                           uint16_t flags) {
    StringDescr answer{};
    moxThread* const outer = CurrentThread();
    ExportOnInstance(instance, [&](Instance& owner) {
        moxThread* thread = nullptr;
        if (Failed(CreateThread(owner, 0, thread))) return;
        // As a running thread it cannot be destroyed, nor its instance ended, by what the pump calls meanwhile.
        SaveFpuControl(thread->hostFpu, false);
        thread->state = ThreadState::Running;
        thread->parentWindow = static_cast<uintptr_t>(owner.ownerWindow);
        // The call must block, since the thread is destroyed right afterwards and could not be
        // resumed.
        answer = AskForHost(*thread, HostRequest(prompt, title, defaultText, x, y, flags), Waiting::Blocks);
        // Undoes the Running state, which would keep the thread from being destroyed.
        thread->state = ThreadState::Idle;
        DestroyThread(*thread);
    });
    // Puts back the thread that was current before the call, also when no box could be shown.
    SetCurrentThread(moxThread::fromHandle(outer));
    return answer;
}

StringDescr kx::host::entries::MOXINPUTBOXCTX(MOX_HCONTEXT handle, const StringDescr* prompt, const StringDescr* title,
                                              const StringDescr* defaultText, const int16_t* x, const int16_t* y,
                                              uint16_t flags) {
    const Context* const context = Context::fromHandle(handle);
    if (!context || !context->thread()) return {};
    const InputRequest request = HostRequest(prompt, title, defaultText, x, y, flags);
    // The statement callback is not called again after a suspension, and neither is what an open dialog calls.
    moxThread& thread = *context->thread();
    // A thread with an open dialog blocks only for a new box. When the call is the repeat that
    // resumes a suspended one, it may suspend again.
    const bool mustBlock = thread.busy || (thread.runningDialog && !IsResumingDialog(thread));
    return AskForHost(thread, request, mustBlock ? Waiting::Blocks : Waiting::MaySuspend);
}

void kx::host::entries::MOXINPUTBOXB(HMOX instance, StringDescr* result, const StringDescr* prompt,
                                     const StringDescr* title, const StringDescr* defaultText, const int16_t* x,
                                     const int16_t* y, uint16_t flags) {
    if (!result) return;
    // A copy of a text that is free already is asked about before the new text may take its block.
    ForgetFreedText(*result);
    // The old text goes last: it may be the default.
    StringDescr old = std::exchange(*result, ::MOXINPUTBOX(instance, prompt, title, defaultText, x, y, flags));
    // The answer was stored only after the box had closed, so a default text pointing to `*result`
    // was readable all the while. Now nothing needs the old text any more.
    FreeStringDescr(old);
}
