// The exports of <kx/dialogs.h> by which a host creates dialogs, reaches open ones and stands in for their functions.
#include <kx/dialogs.h>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/runtime/dialogs/dlg_builtins.h"
#include "engine/runtime/dialogs/running_dialog.h"

using namespace kx;
using namespace kx::runtime;

namespace {

/// Stores through a pointer that the host may have left null.
template <class T>
void Give(T* place, std::type_identity_t<T> value) {
    // type_identity_t leaves the deduction of T to the pointer alone, so callers can pass a plain
    // 0 or -1.
    if (place) *place = value;
}

}  // namespace

MOXSTATUS kx::host::entries::MOXGETDIALOGFONT(HMOX handle, int16_t* pointSize, char* face, int16_t faceSize) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        // Given before the name is looked at, so the host gets the size even when its buffer is
        // refused.
        Give(pointSize, instance.texts.settings().fontSize);
        const std::string& name = instance.texts.get(TextId::DialogFontFace);
        // The buffer needs room for the terminator as well: a name of 8 characters takes a
        // faceSize of at least 9. The comparison is signed, so a negative size is refused too.
        if (!face || faceSize <= static_cast<ptrdiff_t>(name.size())) return Error::NameBufferTooSmall;
        // copy returns the number of characters written, which is where the terminator belongs.
        face[name.copy(face, name.size())] = '\0';
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXSETDLGINDIRECTCALLBACK(HMOX handle, MOXDLGINDIRECTPROC callback) {
    return ExportOnInstance(handle, [&](Instance& instance) { instance.state<DialogHooks>().create = callback; });
}

MOXSTATUS kx::host::entries::MOXGETDLGINDIRECTCALLBACK(HMOX handle, MOXDLGINDIRECTPROC* callback) {
    return ExportOnInstance(handle, [&](Instance& instance) { Give(callback, instance.state<DialogHooks>().create); });
}

// Read at two moments: beginDialog looks at it to choose between host and script, and callHost
// fetches it anew for each call. A block that has already run keeps its choice.
MOXSTATUS kx::host::entries::MOXSETDLGFUNCCALLBACK(HMOX handle, MOXDLGFUNCPROC callback) {
    return ExportOnInstance(handle, [&](Instance& instance) { instance.state<DialogHooks>().function = callback; });
}

MOXSTATUS kx::host::entries::MOXGETDLGFUNCCALLBACK(HMOX handle, MOXDLGFUNCPROC* callback) {
    return ExportOnInstance(handle,
                            [&](Instance& instance) { Give(callback, instance.state<DialogHooks>().function); });
}

// The dialog is found through `parameter`, which must carry its handle. Without a procedure from
// the host, USERDLG handles the messages.
HMOXDIALOG kx::host::entries::MOXCREATEDIALOGINDIRECT(HMOX, const void* dialogTemplate, uintptr_t owner,
                                                      MOXDIALOGPROC procedure, intptr_t parameter) {
    RunningDialog* const dialog = RunningDialog::Find(static_cast<HMOXDIALOG>(parameter));
    if (!dialog || !dialogTemplate) return 0;
    const EngineFpuScope fpu;
    return dialog->createWindow(dialogTemplate, owner, procedure ? procedure : ::USERDLG);
}

// A window that belongs to no dialog gives 0, as an unhandled message does.
int16_t kx::host::entries::USERDLG(HMOXDIALOG window, uint16_t message, uint16_t id, intptr_t detail) {
    RunningDialog* const dialog = RunningDialog::Find(window);
    const EngineFpuScope fpu;
    return dialog && dialog->handleMessage(message, id, detail);
}

// Only a change of focus matters, and only once the dialog has its window. The result is 0 in
// every case.
int32_t kx::host::entries::DLGMESSAGEHOOK(int16_t code, HMOXDIALOG window, uint16_t id) {
    RunningDialog* const dialog = RunningDialog::Find(window);
    const EngineFpuScope fpu;
    if (code == MOX_HOOK_SET_FOCUS && dialog && dialog->hasWindow()) dialog->focusChanged(id);
    return 0;
}

// Other messages give 0 without a look at the window. For a reload, -1 means that there is no open
// dialog, that `id` is not a picture control, or that loadPicture refused.
int32_t kx::host::entries::MOXBITMAPWNDPROC(HMOXDIALOG window, uint16_t id, uint16_t message, uint16_t kind,
                                            const char* file) {
    if (message != MOX_PICTURE_RELOAD) return 0;
    RunningDialog* const dialog = RunningDialog::Find(window);
    const DialogItem* const item = dialog && dialog->hasWindow() ? dialog->description().itemWithId(id) : nullptr;
    if (!item || !item->is(ControlCode::Picture)) return -1;
    const EngineFpuScope fpu;
    return dialog->values().loadPicture(id, file ? file : "", kind) ? 0 : -1;
}

// An unknown window gives the value 0 and still succeeds, so the status does not tell it from a
// stored 0.
MOXSTATUS kx::host::entries::MOXGETDIALOGLONG(HMOXDIALOG window, intptr_t* value) {
    const RunningDialog* const dialog = RunningDialog::Find(window);
    Give(value, dialog ? dialog->hostValue : 0);
    return 0;
}

MOXSTATUS kx::host::entries::MOXSETDIALOGLONG(HMOXDIALOG window, intptr_t value) {
    if (RunningDialog* const dialog = RunningDialog::Find(window)) dialog->hostValue = value;
    return 0;
}

// Unlike the functions for the host's value, this reports an unknown window, with status 1, and
// leaves `context` untouched.
MOXSTATUS kx::host::entries::MOXGETDLGCONTEXT(HMOXDIALOG window, MOX_HCONTEXT* context) {
    const RunningDialog* const dialog = RunningDialog::Find(window);
    if (dialog) Give(context, dialog->handle());
    return dialog ? 0 : 1;
}

// Succeeds even when nothing is found; the host has to look for -1 in `id`.
MOXSTATUS kx::host::entries::MOXDLGGETCONTROLID(void*, HMOXDIALOG window, const char* name, int32_t* id) {
    const RunningDialog* const dialog = RunningDialog::Find(window);
    const ControlName* const entry = dialog && name ? dialog->description().findName(name) : nullptr;
    const DialogItem* const item = entry ? ItemOfEntry(dialog->description(), *entry) : nullptr;
    Give(id, item ? item->id : -1);
    return 0;
}

// Lets another thread serve the function of the dialog that runs on the context's thread. That
// thread cannot be bound to its own dialog.
MOXSTATUS kx::host::entries::MOXINIDLGFUNCTHREAD(MOX_HCONTEXT handle, HMOXTHREAD thread) {
    return ExportStatus([&] {
        const Context* const context = Context::fromHandle(handle);
        if (!context) return Error::NullContext;
        moxThread* const server = moxThread::fromHandle(thread);
        if (!server || !context->thread() || server == context->thread()) return Error::NotAThread;
        auto* const dialog = static_cast<RunningDialog*>(context->thread()->runningDialog);
        // A dialog without a window counts as none.
        if (!dialog || !dialog->hasWindow()) return Error::NullContext;
        dialog->function().bindThread(*server);
        return Error::None;
    });
}

// The thread alone is enough to find the dialog, through the link that bindThread set. Afterwards
// the dialog goes back to the host thread bound before it, or to its own script thread.
MOXSTATUS kx::host::entries::MOXFINDLGFUNCTHREAD(HMOXTHREAD thread) {
    moxThread* const server = moxThread::fromHandle(thread);
    RunningDialog* const dialog = server ? RunningDialog::ServedBy(*server) : nullptr;
    if (!dialog) return ToStatus(Error::NotAThread);
    dialog->function().unbindThread(*server);
    return 0;
}
