// The exports of <kx/thread.h>.
#include <kx/thread.h>

#include <algorithm>
#include <cstring>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/error_texts.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/instance/thread.h"
#include "engine/core/instance/thread_list.h"
#include "engine/core/instance/thread_run.h"
#include "engine/core/interpreter/inspection.h"
#include "engine/core/interpreter/object_modules.h"
#include "engine/core/interpreter/redim.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/core/interpreter/ticks.h"
#include "engine/core/modules/module.h"
#include "engine/core/values/object_handle.h"
#include "engine/core/values/type_handle.h"

namespace kx {
namespace {

// Runs `body` on the live thread behind `handle`, or gives NotAThread without calling it. The
// lookup does not dereference the handle, so null and the handle of a destroyed thread are both
// answered this way. A body may return an Error or nothing. Since this is noexcept, an exception
// that got past ExportStatus would end the process.
template <class Body>
MOXSTATUS ExportOnThread(HMOXTHREAD handle, Body&& body) noexcept {
    moxThread* const thread = moxThread::fromHandle(handle);
    if (thread == nullptr) return ToStatus(Error::NotAThread);
    return ExportStatus([&] { return body(*thread); });
}

// The overload for exports that take a context, as the routines called by a script do. It goes on
// through the thread overload, so a context that belongs to no live thread gives NotAThread, while
// a null one gives NullContext.
template <class Body>
MOXSTATUS ExportOnThread(MOX_HCONTEXT handle, Body&& body) noexcept {
    const Context* const context = Context::fromHandle(handle);
    if (context == nullptr) return ToStatus(Error::NullContext);
    return ExportOnThread(static_cast<HMOXTHREAD>(context->thread()), body);
}

/// Stores through a pointer that the host may have left null.
template <class T>
void Give(T* place, std::type_identity_t<T> value) {
    // T is deduced from `place` alone, so that a caller can pass nullptr or 0 and have it
    // converted to the type pointed to.
    if (place != nullptr) *place = value;
}

// Copies no more than the host says it has room for. A `size` of 8 gives the first 8 bytes of the
// record, and a `size` beyond the record's own leaves the rest of the host's memory untouched.
template <class Record>
void GiveRecord(Record* place, size_t size, const Record& record) {
    if (place != nullptr) std::memcpy(place, &record, std::min(size, sizeof record));
}

// On a bad index the host's variable keeps its old value; only the status tells of the failure.
Error GiveValue(const moxThread& thread, int index, intptr_t* place) {
    intptr_t value = 0;
    const Error status = thread.Get(index, value);
    if (!Failed(status)) Give(place, value);
    return status;
}

// Goes one level down: from the thread that shows a dialog to the one that runs the dialog's
// function. Null if it shows no dialog or that dialog has no function, which is what ends a walk
// to the innermost thread.
moxThread* NestedThreadOf(const moxThread& thread) {
    return thread.runningDialog != nullptr ? thread.runningDialog->functionThread() : nullptr;
}

// Builds the snapshot from a zeroed record, so whatever does not apply reads as 0 or null. The
// state and the two dialog words are filled in for every thread, the rest only for one that has an
// active procedure.
ThreadInfo InfoOf(const moxThread& thread) {
    ThreadInfo info{};
    info.state = static_cast<int16_t>(thread.state);
    if (thread.runningDialog != nullptr) info.runningDialogState = thread.runningDialog->stateWord();
    if (thread.servedDialog != nullptr) info.servedDialogState = thread.servedDialog->stateWord();
    const auto innermostFrame = InnermostProcedure(thread);
    // Without a frame there is no module, procedure or line to name. The caller and nested threads
    // are left null then as well.
    if (!innermostFrame) return info;

    const ActiveProcedure& innermost = *innermostFrame;
    info.module = innermost.module->handle;
    info.procedure = static_cast<int16_t>(innermost.procedure);
    // A procedure that is still on its own first line has not reached a statement of its body.
    if (innermost.line != innermost.module->procedures[innermost.procedure].firstLine) info.line = innermost.line;
    info.depth = static_cast<int16_t>(CallDepth(thread));
    // The reverse of the nested thread: if A shows a dialog whose function runs on B, then B's
    // caller is A and A's nested thread is B.
    if (thread.servedDialog != nullptr) info.callerThread = &thread.servedDialog->ownerThread();
    info.nestedThread = NestedThreadOf(thread);
    return info;
}

/// Posts the error, and leaves the host's routine at once if the thread's own call of it allows that.
Error ReportError(moxThread& thread, Error code) {
    // A running thread becomes the current one before the error is posted. For an idle, stopped or
    // suspended thread, the current thread and instance are left as they are.
    if (thread.state == ThreadState::Running) {
        SetCurrentInstance(thread.instance());
        SetCurrentThread(&thread);
    }
    const Error status = SetContextError(thread, code);
    // The jump is taken only if the innermost escape point is this thread's own and an error is
    // really pending; otherwise it would cut off another thread's call. RunScope clears the escape
    // point for a nested run, so a jump cannot cross one. longjmp runs no destructors, so neither
    // this function nor its callers may hold an object that needs one at this point.
    EscapePoint* const escape = InnermostEscapePoint();
    if (escape != nullptr && escape->thread == &thread && thread.hasPendingError()) std::longjmp(escape->buffer, 1);
    return status;
}

}  // namespace
}  // namespace kx

using namespace kx;

MOXSTATUS kx::host::entries::MOXCREATETHREADEX(HMOX instance, HMOXTHREAD* thread, int16_t valueCount) {
    // Cleared before the instance is checked, so that the host finds null after any failure, a bad
    // instance handle included.
    Give(thread, nullptr);
    return ExportOnInstance(instance, [&](Instance& owner) {
        // Refused before anything is made, because the host would have no handle by which to
        // destroy the thread.
        if (thread == nullptr) return Error::InvalidProcedureCall;
        if (valueCount < 0) return Error::BadValueIndex;
        moxThread* created = nullptr;
        const Error status = CreateThread(owner, valueCount, created);
        *thread = created;
        return status;
    });
}

// A thread without host values still has its reserved slots, so the client data can be used on it.
MOXSTATUS kx::host::entries::MOXCREATETHREAD(HMOX instance, HMOXTHREAD* thread) {
    return ::MOXCREATETHREADEX(instance, thread, 0);
}

MOXSTATUS kx::host::entries::MOXKILLTHREAD(HMOXTHREAD thread) {
    return ExportOnThread(thread, DestroyThread);
}

// Between runs this stores null and gives NotAThread. With a null `thread` it serves as a plain
// test for whether a run is under way.
MOXSTATUS kx::host::entries::MOXGETCURRENTTHREAD(HMOXTHREAD* thread) {
    Give(thread, CurrentThread());
    return ToStatus(CurrentThread() != nullptr ? Error::None : Error::NotAThread);
}

MOXSTATUS kx::host::entries::MOXGETTHREADCONTEXT(HMOXTHREAD thread, MOX_HCONTEXT* context) {
    return ExportOnThread(thread, [&](moxThread& self) { Give(context, self.handle()); });
}

// The client data lives in a reserved slot of the thread's value array, so this is an ordinary
// read at a negative index.
MOXSTATUS kx::host::entries::MOXGETCLIENTTHREADDATA(HMOXTHREAD thread, intptr_t* value) {
    return ::MOXGETTHREADLONG(thread, moxThread::kClientDataSlot, value);
}

MOXSTATUS kx::host::entries::MOXSETCLIENTTHREADDATA(HMOXTHREAD thread, intptr_t value) {
    return ::MOXSETTHREADLONG(thread, moxThread::kClientDataSlot, value);
}

MOXSTATUS kx::host::entries::MOXGETTHREADLONG(HMOXTHREAD thread, int16_t index, intptr_t* value) {
    return ExportOnThread(thread, [&](moxThread& self) { return GiveValue(self, index, value); });
}

MOXSTATUS kx::host::entries::MOXSETTHREADLONG(HMOXTHREAD thread, int16_t index, intptr_t value) {
    return ExportOnThread(thread, [&](moxThread& self) { return self.Set(index, value); });
}

MOXSTATUS kx::host::entries::MOXSETHWNDPARENT(HMOXTHREAD thread, uintptr_t window) {
    return ExportOnThread(thread, [&](moxThread& self) { self.parentWindow = window; });
}

MOXSTATUS kx::host::entries::MOXGETHWNDPARENT(HMOXTHREAD thread, uintptr_t* window) {
    return ExportOnThread(thread, [&](moxThread& self) { Give(window, self.parentWindow); });
}

// Null counts as an empty text. The text lasts until the thread's run ends, as EndRun clears it,
// so it has to be set anew before each procedure call that is to see it. StartMain replaces it
// with its own.
MOXSTATUS kx::host::entries::MOXSETCOMMANDLINE(HMOXTHREAD thread, const char* text) {
    return ExportOnThread(thread, [&](moxThread& self) { self.commandLine = text != nullptr ? text : ""; });
}

// With a `size` of 4, a text of three ASCII letters and a two-byte character gives only the three
// letters. Neither a NUL nor the length is given, so the host has to clear the buffer beforehand
// to find the end of the text.
MOXSTATUS kx::host::entries::MOXGETCOMMANDLINE(HMOXTHREAD thread, char* buffer, uint16_t size) {
    return ExportOnThread(thread, [&](moxThread& self) {
        // The host's own text, and so cut at a whole character of UTF-8; no NUL is added.
        if (buffer != nullptr)
            platform::WholeCharactersPrefix(self.commandLine, size, platform::kHostEncoding).copy(buffer, size);
    });
}

MOXSTATUS kx::host::entries::MOXCALLPROC(HMOXTHREAD thread, HMOXMODULE module, int16_t procedure,
                                         void* const* arguments) {
    return ::MOXCALLPROCOBJECT(thread, module, procedure, arguments, nullptr);
}

// The thread must be idle. The call returns when the run has ended, but also when it stops or is
// suspended. The frames are then kept, and the host continues with MOXRESUMETHREAD or drops them
// with MOXTHREADHALT.
MOXSTATUS kx::host::entries::MOXCALLPROCOBJECT(HMOXTHREAD thread, HMOXMODULE module, int16_t procedure,
                                               void* const* arguments, void* object) {
    return ExportOnThread(thread,
                          [&](moxThread& self) { return CallProcedure(self, module, procedure, arguments, object); });
}

MOXSTATUS kx::host::entries::MOXRESUMETHREAD(HMOXTHREAD thread, int16_t mode) {
    // A mode other than these two is not an error: it resumes as Retry.
    const bool isKnown = mode == MOX_RESUME_NEXT || mode == MOX_RESUME_QUIETLY;
    return ExportOnThread(thread, [&](moxThread& self) {
        return ResumeThread(self, isKnown ? static_cast<ResumeMode>(mode) : ResumeMode::Retry);
    });
}

// Success does not mean that the thread is idle. A stopped or suspended one is brought to its end
// here, but a running one only has the halt posted and ends at its next check for a pending error.
MOXSTATUS kx::host::entries::MOXTHREADHALT(HMOXTHREAD thread) {
    return ExportOnThread(thread, HaltThread);
}

MOXSTATUS kx::host::entries::MOXFREEOBJECTVARS(HMOX instance, HMOXMODULE module, void* object) {
    return ExportOnInstance(instance, [&](Instance& owner) {
        ModuleRecord* const record = owner.state<ModuleTable>().find(module);
        if (record == nullptr) return Error::BadModuleHandle;
        const ModuleLock lock{*record};
        return FreeObjectModuleData(owner, *record, object);
    });
}

// Does not use ExportOnThread, because ReportError may leave by longjmp and would then jump over
// the wrapper's frames. The status is returned only if no jump takes place.
MOXSTATUS kx::host::entries::MOXTHREADERROR(HMOXTHREAD thread, MOXSTATUS code) {
    moxThread* const self = moxThread::fromHandle(thread);
    return ToStatus(self != nullptr ? ReportError(*self, ToError(code)) : Error::NotAThread);
}

// Null has three meanings here: a bad handle, which is not reported; no memory, which is posted to
// the thread as OutOfMemory; and possibly a `size` of 0, which is no error. When memory runs out
// inside a routine that the thread called, control may not come back to that routine at all.
void* kx::host::entries::MOXTHREADALLOCMEM(HMOXTHREAD thread, uint32_t size) {
    moxThread* const self = moxThread::fromHandle(thread);
    if (self == nullptr) return nullptr;
    void* const block = self->heap().allocate(size);
    if (block == nullptr && size != 0) ReportError(*self, Error::OutOfMemory);
    return block;
}

MOXSTATUS kx::host::entries::MOXREDIM(HMOX instance, MOX_TAGARRAY* array, const MOX_TAGBOUNDS* bounds, int16_t count,
                                      int16_t keep) {
    return ExportOnInstance(instance, [&](Instance& owner) {
        if (array == nullptr) return Error::InvalidProcedureCall;
        // The host's structures are used in place, so MOX_TAGARRAY and MOX_TAGBOUNDS must keep the
        // same layout as ArrayDescr and ArrayBounds.
        auto& descriptor = *reinterpret_cast<ArrayDescr*>(array);
        if (!IsSoundArray(descriptor)) return Error::InvalidProcedureCall;
        // Null `bounds` or a count of 0 or less is passed on as an empty list of dimensions, so a
        // negative count never turns into a huge size.
        const size_t dimensions = bounds != nullptr && count > 0 ? static_cast<size_t>(count) : 0;
        return RedimArray(owner.context, descriptor, {reinterpret_cast<const ArrayBounds*>(bounds), dimensions},
                          keep != 0);
    });
}

MOXSTATUS kx::host::entries::MOXTHREADSUSPEND(HMOXTHREAD thread) {
    return ExportOnThread(thread, [](moxThread& self) { return self.requestSuspension(); });
}

MOXSTATUS kx::host::entries::MOXGETSUSPEND(MOX_HCONTEXT context, uint16_t* flags) {
    // Zeroed first, so that a routine that ignores the status sees no flags set when the context
    // is bad.
    Give(flags, 0);
    return ExportOnThread(context, [&](moxThread& self) { Give(flags, self.suspension.flags()); });
}

MOXSTATUS kx::host::entries::MOXCLRRESUMING(MOX_HCONTEXT context) {
    return ExportOnThread(context, [](moxThread& self) { self.suspension.resuming = false; });
}

MOXSTATUS kx::host::entries::MOXPUSHSUSPENDDATA(MOX_HCONTEXT context, intptr_t value, MOXKILLPROC kill) {
    return ExportOnThread(context, [&](moxThread& self) { self.suspension.push(value, kill); });
}

MOXSTATUS kx::host::entries::MOXPOPSUSPENDDATA(MOX_HCONTEXT context, intptr_t* value) {
    return ExportOnThread(context, [&](moxThread& self) {
        // The entry is taken off even if `value` is null. With nothing to pop, the host's variable
        // is left as it was.
        const auto popped = self.suspension.pop();
        if (popped) Give(value, *popped);
        return popped ? Error::None : Error::NoSuspendData;
    });
}

MOXSTATUS kx::host::entries::MOXSETTHREADSTATECALLBACK(HMOXTHREAD thread, MOXTHREADSTATEPROC callback, intptr_t data,
                                                       MOXSTATUS* pending) {
    return ExportOnThread(thread, [&](moxThread& self) {
        self.stateCallback = callback;
        self.stateCallbackData = data;
        // Tells the host which error is already waiting on the thread at the moment the callback
        // is installed.
        Give(pending, ToStatus(self.pending.code));
    });
}

MOXSTATUS kx::host::entries::MOXGETTHREADSTATECALLBACK(HMOXTHREAD thread, MOXTHREADSTATEPROC* callback,
                                                       intptr_t* data) {
    return ExportOnThread(thread, [&](moxThread& self) {
        Give(callback, self.stateCallback);
        Give(data, self.stateCallbackData);
    });
}

MOXSTATUS kx::host::entries::MOXGETTHREADINFO(HMOXTHREAD thread, ThreadInfo* info, uint16_t size) {
    return ExportOnThread(thread, [&](moxThread& self) { GiveRecord(info, size, InfoOf(self)); });
}

MOXSTATUS kx::host::entries::MOXGETERRORINFO(HMOXTHREAD thread, ErrorInfo* info, uint16_t size) {
    return ExportOnThread(thread, [&](moxThread& self) {
        // An idle thread is refused, although its last error may still be recorded.
        if (self.state == ThreadState::Idle) return Error::ThreadIsIdle;
        // A thread that waits for its dialog function is suspended because that one has stopped.
        moxThread* subject = &self;
        while (subject->suspension.requested && NestedThreadOf(*subject) != nullptr) subject = NestedThreadOf(*subject);

        // A reference, because the text filled in below must stay with the thread: the host is
        // given a pointer to it, not a copy. That pointer holds only while the thread lives and
        // its recorded error is unchanged.
        RecordedError& error = subject->error;
        if (error.text.empty() && Failed(error.code)) error.text = InstanceErrorMessage(self.owner(), error.code);
        GiveRecord(info, size, {error.module, error.procedure, error.line, ToStatus(error.code), error.text.c_str()});
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXSETCALLBACK(HMOX instance, MOXSTATEMENTPROC callback, int16_t period) {
    return ::MOXSETCALLBACKEX(instance, reinterpret_cast<MOXPROC>(callback), period, MOX_CALLBACK_PLAIN);
}

MOXSTATUS kx::host::entries::MOXSETCALLBACKEX(HMOX instance, MOXPROC callback, int16_t period, int16_t form) {
    return ExportOnInstance(instance, [&](Instance& owner) {
        auto& settings = owner.state<StatementCallback>();
        settings.routine = callback;
        // Bits of `form` other than the extended one are dropped, so the stored form can be
        // compared directly in MOXGETCALLBACK.
        settings.form = static_cast<int16_t>(form & MOX_CALLBACK_EXTENDED);
        // Without a routine the period is forced to 0, whatever the host passed.
        settings.setPeriod(callback != nullptr ? period : int16_t{0});
    });
}

MOXSTATUS kx::host::entries::MOXGETCALLBACK(HMOX instance, MOXSTATEMENTPROC* callback, int16_t* period) {
    return ExportOnInstance(instance, [&](Instance& owner) {
        const auto& settings = owner.state<StatementCallback>();
        // An extended routine has another signature, so it is not handed out as a
        // MOXSTATEMENTPROC. MOXGETCALLBACKEX gives either kind together with its form.
        if (settings.form == MOX_CALLBACK_EXTENDED) return Error::ExtendedCallbackInstalled;
        Give(callback, reinterpret_cast<MOXSTATEMENTPROC>(settings.routine));
        Give(period, settings.period());
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXGETCALLBACKEX(HMOX instance, MOXPROC* callback, int16_t* period, int16_t* form) {
    return ExportOnInstance(instance, [&](Instance& owner) {
        const auto& settings = owner.state<StatementCallback>();
        Give(callback, settings.routine);
        Give(period, settings.period());
        Give(form, settings.form);
    });
}

// Has no thread argument and no status, so it works on the current thread and does nothing between
// runs. RunScope also installs it as the target of floating-point errors during a run.
void kx::host::entries::INTERPERRORDINO(MOXSTATUS code) {
    if (moxThread* const thread = CurrentThread()) ReportError(*thread, ToError(code));
}

void kx::host::entries::OP_RESET() {}

void kx::host::entries::OP_DUMP(const void*) {}
