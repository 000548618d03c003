#include "engine/host/running.h"

#include <kx/host_hooks.h>
#include <kx/native.h>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/thread.h"
#include "engine/host/client.h"
#include "engine/host/compiling.h"
#include "engine/host/script_files.h"
#include "platform/files/paths.h"
#include "platform/text/utf8.h"

namespace kx::host {

namespace {

constexpr int kDeepestNesting = 5;

bool CountsAsSuccess(Error status) {
    return status == Error::None || status == Error::Halted || status == Error::Ended || status == Error::Suspended;
}

/// The thread of one run, which is the client's current thread while it lives.
class RunThread {
public:
    explicit RunThread(ClientRecord& client) : client_(client), previous_(client.runs.currentThread) {
        if (const MOXSTATUS status = MOXCREATETHREAD(client.instance, &handle_)) throw RaisedError{ToError(status)};
        MOXSETHWNDPARENT(handle_, client.host.window);
        client.runs.currentThread = handle_;
    }
    RunThread(const RunThread&) = delete;
    RunThread& operator=(const RunThread&) = delete;

    ~RunThread() {
        constexpr int kMostAttempts = 8;
        for (int attempts = 0; ToError(MOXKILLTHREAD(handle_)) == Error::ThreadIsRunning && attempts < kMostAttempts;
             ++attempts) {
            MOXRESUMETHREAD(handle_, MOX_RESUME_QUIETLY);
        }
        client_.runs.currentThread = previous_;
    }

    HMOXTHREAD handle() const { return handle_; }

    /// Runs the script's Main. The record has just the status after a success, and all that is known after a failure.
    ErrorRecord run(const std::string& script, const char* arguments) const {
        ++client_.runs.depth;
        const MOXSTATUS status = MOXRUN(handle_, script.c_str(), arguments ? arguments : "");
        --client_.runs.depth;
        const ErrorRecord error =
            CountsAsSuccess(ToError(status)) ? ErrorRecord{} : ErrorOfThread(client_.instance, handle_);
        return error.code ? error : ErrorRecord{.code = status};
    }

private:
    ClientRecord& client_;
    HMOXTHREAD previous_;
    HMOXTHREAD handle_ = nullptr;
};

void UnloadAllModules(HMOX instance) {
    HMOXMODULEENUM cursor = nullptr;
    if (MOXBEGINENUMMODULE(instance, &cursor) != 0) return;
    for (ModuleInfo module; MOXGETNEXTMODULE(cursor, &module, sizeof module) == 0;) MOXUNLOAD(instance, module.module);
    MOXENDENUMMODULE(cursor);
}

/// What a run by the host puts into the instance, for as long as this lives.
class RunSetting {
public:
    RunSetting(ClientRecord& client, FileSystemMode mode) : client_(client), files_(client, mode) {
        MOXGETCALLBACKEX(client.instance, &callback_, &period_, &form_);
        InstallStatementCallback(client);
    }

    ~RunSetting() {
        MOXSETCALLBACKEX(client_.instance, callback_, period_, form_);
        if (client_.runs.isInProgress()) return;
        // So that the next run loads what has been compiled meanwhile.
        MOXRESET(client_.instance);
        UnloadAllModules(client_.instance);
    }

private:
    ClientRecord& client_;
    ScopedFileSystem files_;
    MOXPROC callback_ = nullptr;
    int16_t period_ = 0;
    int16_t form_ = 0;
};

/// Puts the outermost KXRUN under the run state, for as long as this lives.
class GovernedRun {
public:
    GovernedRun(ClientRecord& client, const RunThread& thread, bool startsPaused) : client_(client) {
        if (std::exchange(client.runs.ignoresNextPause, false)) startsPaused = false;
        client.runs.runningThread = thread.handle();
        SetRunState(client, RunState::Stopped);
        SetRunState(client, startsPaused ? RunState::Paused : RunState::Running);

        // The editor is served in the statement callback, and must be able to stop a dialog function too.
        const uint32_t flags = MOXGETINSTANCEFLAGS(client.instance);
        if (HasEditor(client)) addedFlags_ = MOX_INSTANCE_TICKS_IN_DIALOGS & ~flags;
        MOXSETINSTANCEFLAGS(client.instance, flags | addedFlags_);
    }

    ~GovernedRun() {
        SetRunState(client_, RunState::Stopped);
        client_.runs.runningThread = nullptr;
        MOXSETINSTANCEFLAGS(client_.instance, MOXGETINSTANCEFLAGS(client_.instance) & ~addedFlags_);
    }

private:
    ClientRecord& client_;
    uint32_t addedFlags_ = 0;
};

/// Runs a script for the host, and leaves the outcome in the last error.
Error RunAndRecord(ClientRecord& client, const RunThread& thread, const std::string& script, const char* arguments) {
    ErrorRecord& last = client.errors.last = thread.run(script, arguments);
    const Error status = ToError(last.code);
    if (const ErrorRecord* cause = client.errors.behind(status)) Overlay(last, *cause);
    return CountsAsSuccess(status) ? Error::None : status;
}

Error RunFile(ClientRecord& client, const char* name, const char* arguments, bool startsPaused) {
    if (!name || !*name) return Error::HostBadArgument;
    if (client.runs.depth >= kDeepestNesting) return Error::TooManyScripts;
    const auto path = NormalizeScriptPath(name);
    if (!path) return Error::BadFileName;

    const ScopedSearchPath neighbours{client.instance, ScopedSearchPath::Binary, CopyPathDirectory(*path)};
    const RunSetting setting{client, FileSystemMode::Run};
    const RunThread thread{client};
    if (client.runs.isInProgress()) return RunAndRecord(client, thread, *path, arguments);

    const GovernedRun governed{client, thread, startsPaused};
    if (const Error refusal = AnnounceRun(client, *path); Failed(refusal)) return refusal;
    client.errors = {};  // What the editor's compiles and loads have left there is not about this run.
    const Error outcome = RunAndRecord(client, thread, *path, arguments);
    SetRunState(client, RunState::Stopped);

    // The editor may compile while it shows the error, and the host is yet to read it.
    const ErrorRecord last = client.errors.last;
    AnnounceRunEnd(client, Failed(outcome));
    if (client.errors.last.code != last.code) client.errors.last = last;
    return outcome;
}

Error RunStorage(ClientRecord& client, HKXSTORAGE handle, const char* arguments) {
    client.errors = {};
    const SharedStorage storage = FindStorage(handle);
    if (!storage) return Error::HostBadArgument;
    if (client.runs.depth >= kDeepestNesting) return Error::TooManyScripts;
    if (!IsScriptStorage(*storage)) return Error::NotAScript;

    const RunSetting setting{client, FileSystemMode::RunStorage};
    return RunAndRecord(client, RunThread{client}, EncodeStorageName(handle), arguments);
}

/// qzRunScript. With `findsCause`, a general code gives way to the one behind it.
Error RunNestedScript(MOX_HCONTEXT context, const StringDescr& name, const StringDescr& arguments, bool findsCause) {
    ClientRecord* client = ClientOf(context);
    if (!client) return Error::Internal;
    if (name.length == 0) return Error::FileNotFound;
    // Both are the calling script's text, and go on as a host's: its path, and its command line in UTF-8.
    const platform::ScriptEncoding encoding = MOXCONTEXT::fromHandle(context)->textEncoding();
    const std::optional<std::string> written = platform::ToHostPath({MOXDESCRTEXT(&name), name.length}, encoding);
    if (!written) return Error::FileNotFound;
    const auto path = NormalizeScriptPath(*written);
    if (!path) return Error::BadFileName;
    if (client->runs.depth >= kDeepestNesting) return Error::TooManyScripts;

    client->errors.fileSystem = {};
    const std::string commandLine = platform::ToUtf8({MOXDESCRTEXT(&arguments), arguments.length}, encoding);
    const ErrorRecord outcome = RunThread{*client}.run(*path, commandLine.c_str());
    const Error status = ToError(outcome.code);
    if (CountsAsSuccess(status)) return Error::None;
    const ErrorRecord* cause = findsCause ? client->errors.behind(status) : nullptr;
    const Error result = cause ? ToError(cause->code) : status;
    Complete(client->errors.detail, outcome);
    return result;
}

Error SignalThread(HMOXTHREAD thread, MOXSTATUS code) {
    const Error status = ToError(MOXTHREADERROR(thread, code));
    // A thread takes no error while it is in its statement callback, and that is where the editor's Stop arrives. The
    // run state does not govern a script that qzRunScript has started, so nothing else would end that one.
    const bool isRefusedHalt = status == Error::ContextBusy && ToError(code) == Error::Halted;
    return isRefusedHalt ? moxThread::fromHandle(thread)->postHalt() : status;
}

Error Signal(ClientRecord& client, MOXSTATUS code) {
    if (client.runs.depth == 0) return Error::None;
    for (HMOXTHREAD thread = client.runs.currentThread;;) {
        ThreadInfo info;
        if (const MOXSTATUS status = MOXGETTHREADINFO(thread, &info, sizeof info)) return ToError(status);
        // Between two of its calls a dialog function has a thread, but that would not notice.
        if (!info.nestedThread || info.runningDialogState == 0) return SignalThread(thread, code);
        thread = info.nestedThread;
    }
}

}  // namespace

MOXSTATUS RegisterRunScript(ClientRecord& client) {
    constexpr const char* kLibrary = MOX_ENGINE_LIBRARY;
    constexpr MOXTYPE kStatement[] = {MOX_TYPE_NO_VALUE, MOX_TYPE_CONTEXT, MOX_TYPE_STRING, MOX_TYPE_STRING};
    constexpr MOXTYPE kFunction[] = {MOX_TYPE_LONG, MOX_TYPE_CONTEXT, MOX_TYPE_STRING, MOX_TYPE_STRING};
    if (const MOXSTATUS status =
            ::KXREGISTERPROC(&client, 0, "qzRunScript", 3, kStatement, kLibrary, kRunScriptOrdinal))
        return status;
    return ::KXREGISTERPROC(&client, 0, "qzRunScript", 3, kFunction, kLibrary, kRunScriptFunctionOrdinal);
}

}  // namespace kx::host

using namespace kx;
using namespace kx::host;

int16_t entries::KXRUN(HKXCLIENT handle, const char* path, const char* arguments, int16_t, uint16_t flags) {
    return ExportWork(handle, Work::Run,
                      [&](ClientRecord& client) { return RunFile(client, path, arguments, flags & KX_RUN_PAUSED); });
}

int16_t entries::KXRUNSTORAGE(HKXCLIENT handle, HKXSTORAGE storage, const char* arguments) {
    return ExportWork(handle, Work::Run, [&](ClientRecord& client) { return RunStorage(client, storage, arguments); });
}

int16_t entries::KXRUNBUFFER(HKXCLIENT handle, const char* text, uint32_t length) {
    return ExportWork(handle, Work::Run, [&](ClientRecord& client) {
        if (!text) return Error::HostBadArgument;
        const ScopedStorageHandle script{ImportText({text, length})};
        if (!::KXCOMPILESTORAGE(handle, script.get(), kStrictOptions)) return ToError(client.errors.last.code);
        return RunStorage(client, script.get(), "");
    });
}

MOXSTATUS entries::KXSIGNAL(HKXCLIENT handle, MOXSTATUS code) {
    ClientRecord* client = FindClient(handle);
    return client ? ToStatus(Signal(*client, code)) : 0;
}

void kx::host::entries::_KXRUNSCRIPT(MOX_HCONTEXT context, const StringDescr* name, const StringDescr* arguments) {
    const MOXSTATUS status = ExportStatus([&] { return RunNestedScript(context, *name, *arguments, false); });
    HMOXTHREAD caller = nullptr;
    if (status != 0 && ::MOXCONTEXT(context, MOX_CONTEXT_THREAD, &caller) == 0) ::MOXTHREADERROR(caller, status);
}

int32_t kx::host::entries::_KXRUNSCRIPTEX(MOX_HCONTEXT context, const StringDescr* name, const StringDescr* arguments) {
    return ExportStatus([&] { return RunNestedScript(context, *name, *arguments, true); });
}
