/*
 * Starts the script editor as a process of its own, talks to it over a socket pair, and frees the
 * client's run when the editor goes. Requests pass through LinkOf and Ask, which give nothing
 * without an editor, so the functions that announce a run need no check themselves. What is known
 * of the editor lies in client.editor: StartEditor fills in the link, SetEditorWindow the window,
 * and DropEditor resets the whole.
 */
#include "engine/host/editing.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/instance/thread_list.h"
#include "engine/host/host_messages.h"
#include "engine/host/link/editor_link.h"
#include "platform/desktop/screen.h"
#include "platform/files/paths.h"
#include "platform/process/installation.h"

namespace kx::host {

namespace {

// Each new object takes the next number: the first thread gets 1, the second 2. So 0 stays free to
// mean no thread.
struct ThreadId {
    static inline KXTHREADID last = 0;
    KXTHREADID number = ++last;
};

/// Null when there is no editor.
std::shared_ptr<EditorLink> LinkOf(const ClientRecord* client) {
    // Callers get a shared pointer of their own, which keeps the link alive even if the client
    // drops its editor during a call.
    return client && client->editor.link && client->editor.link->isPresent() ? client->editor.link : nullptr;
}

// Empty both when there is no editor and when it gives no answer; the callers treat the two alike.
std::optional<EditorRequest> Ask(const ClientRecord& client, uint16_t code, const EditorRequest& request = {}) {
    const auto link = LinkOf(&client);
    return link ? link->ask(code, request) : std::nullopt;
}

/// A request about the run in progress.
EditorRequest WithRunState(const ClientRecord& client, EditorRequest request) {
    request.state = static_cast<int16_t>(client.runs.state);
    return request;
}

/// Nothing for our own editor when there is no display for its window, which nobody would see or close. Another
/// program knows for itself what it needs.
std::optional<std::string> EditorProgram() {
    // An empty variable counts as unset, and secure_getenv also ignores it in a process with
    // raised privileges, such as a setuid one.
    const char* other = secure_getenv("KX_EDITOR");
    if (other && *other) return other;
    if (platform::FindScreen() == platform::Screen::None) return std::nullopt;
    return platform::ProgramPath("KXED220E");
}

// Must directly follow the call that failed, since another library call may change errno.
Error StartFailure() {
    if (errno == ENOENT || errno == ENOTDIR) return Error::EditorNotFound;
    return errno == ENOMEM || errno == EAGAIN ? Error::EditorOutOfMemory : Error::EditorStartFailed;
}

Error StartEditor(ClientRecord& client, const std::string& path) {
    const std::optional<std::string> program = EditorProgram();
    if (!program) return Error::NotOnThisSystem;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return StartFailure();
    platform::Descriptor ours{ends[0]}, theirs{ends[1]};

    // The editor learns the number of its end from the command line: descriptor 7 is passed as
    // -!7.
    std::vector<std::string> arguments{*program, "-!" + std::to_string(theirs.get())};
    if (!path.empty()) arguments.push_back("-f" + path);
    auto process = platform::ChildProcess::Start(arguments, theirs.get());
    if (!process) return StartFailure();

    // The old link goes only once the new process has started, so a failed start leaves the
    // client's editor as it was. The new link has to be set afterwards, because DropEditor clears
    // the whole record.
    DropEditor(client);
    client.editor.link = std::make_shared<EditorLink>(client, std::move(ours), std::move(*process));
    return Error::None;
}

Error Edit(ClientRecord& client, const char* name) {
    // The editor has a current directory of its own.
    const platform::NativePath path = name && *name ? platform::ResolveFullHostPath(name) : platform::NativePath{};
    if (!path || path.text.size() >= KX_LONG_PATH_SIZE) return Error::BadFileName;
    if (!LinkOf(&client)) return StartEditor(client, path.text);
    const auto answer = Ask(client, KXE_EDITFILE, {.path = path.text});
    return answer ? ToError(answer->result) : Error::EditorNotPresent;
}

// The order of the checks matters. No editor means yes, and one that cannot be waited for means
// no, even when forced. A modal editor is brought forward and refuses unless forced. Otherwise the
// editor decides, and no answer counts as consent, so a lost editor cannot hold up the host.
bool MayClose(ClientRecord& client, bool isForced) {
    const auto link = LinkOf(&client);
    if (!link) return true;
    if (!link->canWait()) return false;
    if (client.editor.isModal && !isForced) {
        link->tell(KXE_ACTIVATE);
        return false;
    }
    const auto answer = link->ask(KXE_QUERYCLOSE);
    return !answer || answer->result != 0;
}

void ReleaseRun(ClientRecord& client) {
    for (int16_t slot = 0; slot < MOX_BREAKPOINT_SLOTS; ++slot) {
        // Clears just the slots that the editor has set and leaves others alone.
        if (client.editor.breakpoints[slot]) MOXSETBREAKPOINT(client.instance, slot, nullptr, 0, MOX_BREAKPOINT_CLEAR);
    }
    client.editor.breakpoints.reset();
    client.runs.ignoresNextPause = IsRunPosted(client);
    if (client.runs.state == RunState::Stopped || client.runs.state == RunState::Running) return;
    // A step leads to running only by way of a pause.
    SetRunState(client, RunState::Paused);
    SetRunState(client, RunState::Running);
}

}  // namespace

void SetEditorWindow(ClientRecord& client, uintptr_t window) {
    client.editor.window = window;
    if (window == 0) {
        if (client.editor.link) client.editor.link->noteClosed();
        ReleaseRun(client);
    }
    KXEDITORBLOCK block{.window = window};
    // Comes last because the host may end the client while it handles the message: nothing after
    // this may touch the client.
    HandToHost(client, KXM_EDITORWINDOW, block.header, sizeof block, Delivery::Sent);
}

bool HasEditor(const ClientRecord& client) {
    return LinkOf(&client) != nullptr;
}

bool IsServingEditor(const ClientRecord& client) {
    return client.editor.link && client.editor.link->isServingCall();
}

// Others may still hold the link, so resetting the record alone need not close it.
void DropEditor(ClientRecord& client) {
    if (client.editor.link) client.editor.link->detach();
    client.editor = {};
}

Error AnnounceRun(ClientRecord& client, const std::string& path) {
    const auto answer = Ask(client, KXE_RUNSTARTING, WithRunState(client, {.path = path}));
    return answer ? ToError(answer->result) : Error::None;
}

void AnnounceRunEnd(ClientRecord& client, bool hasFailed) {
    Ask(client, KXE_RUNFINISHED, WithRunState(client, {.failed = hasFailed}));
    // The slots go with the run's modules.
    client.editor.breakpoints.reset();
}

void AnnounceRunState(ClientRecord& client, Error code) {
    Ask(client, KXE_BREAK,
        WithRunState(client, {.code = ToStatus(code), .thread = IdOfThread(client.runs.currentThread)}));
}

KXTHREADID IdOfThread(HMOXTHREAD handle) {
    moxThread* thread = moxThread::fromHandle(handle);
    return thread ? thread->attached<ThreadId>().number : 0;
}

// Ids start at 1, so 0 matches no thread and ends in null, as does the id of a thread that has
// left the list.
HMOXTHREAD ThreadOfId(const ClientRecord& client, KXTHREADID id) {
    for (const auto& thread : Instance::fromHandle(client.instance)->state<ThreadList>().threads) {
        if (IdOfThread(thread.get()) == id) return thread.get();
    }
    return nullptr;
}

}  // namespace kx::host

using namespace kx;
using namespace kx::host;

MOXSTATUS entries::KXEDIT(HKXCLIENT handle, const char* path) {
    return ExportOnClient(handle, [&](ClientRecord& client) { return Edit(client, path); });
}

uintptr_t entries::KXGETEDITORHWND(HKXCLIENT handle) {
    const ClientRecord* client = FindClient(handle);
    return client ? client->editor.window : 0;
}

int16_t entries::KXOKAYTOTERMINATE(HKXCLIENT handle, int16_t force) {
    ClientRecord* client = FindClient(handle);
    return client && MayClose(*client, force != 0);
}

// The local shared pointer keeps the link alive for the whole wait.
void entries::KXSHUTDOWNEDITOR(HKXCLIENT handle) {
    const auto link = LinkOf(FindClient(handle));
    if (!link) return;
    link->tell(KXE_SHUTDOWN);
    link->waitUntilClosed();
}

MOXSTATUS entries::KXQUERYEDITFILE(HKXCLIENT handle, char* path, int16_t size, uint8_t* modified) {
    if (!path || !modified) return ToStatus(Error::HostBadArgument);
    return ExportOnClient(handle, [&](ClientRecord& client) -> MOXSTATUS {
        const auto answer = Ask(client, KXE_QUERYFILE);
        if (!answer) return ToStatus(Error::EditorNotPresent);
        // Checked after the request, so -1 also tells the host that an editor has answered.
        if (size <= 0) return -1;
        if (answer->result != 0) return answer->result;
        // The size includes the terminating zero: a path of 10 bytes fails with size 10 and fits
        // with 11. Neither output is written before this point.
        if (std::ssize(answer->path) >= size) return ToStatus(Error::BadFileName);
        CopyTextBounded(path, size, answer->path, platform::kHostEncoding);
        *modified = answer->modified != 0;
        return 0;
    });
}

MOXSTATUS entries::KXREFRESHEDITFILE(int16_t, int16_t, int16_t) {
    return 0;
}
