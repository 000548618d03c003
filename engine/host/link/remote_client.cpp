/*
 * Turns calls on a remote handle into frames to the host, and the host's frames into calls of the
 * editor's callback. Each call carries a new id, and exchange waits for the reply with that id,
 * leaving most requests in the channel until dispatchRequests takes them. Both paths pass requests
 * through deliver, which notes the ids that want an answer; answer then replies once for each. A
 * table of shared pointers decides which handles are remote, and whoever uses a client holds a
 * reference of its own, so a callback may disconnect in the middle of a call.
 */
#include "engine/host/link/remote_client.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "engine/core/exports/entries.h"
#include "engine/host/link/requests.h"
#include "platform/memory/lasting.h"

namespace kx::host {

namespace {

struct RemoteClientTable {
    std::vector<std::shared_ptr<RemoteClient>> live;
};

std::vector<std::shared_ptr<RemoteClient>>& RemoteClients() noexcept {
    // An editor may disconnect from a static destructor.
    return platform::Lasting<RemoteClientTable>().live;
}

// The codes a host may send. KXE_HOSTGONE is left out because dispatchRequests makes it up on this
// side, so a frame that carries it closes the channel.
bool IsRequest(uint16_t code) {
    switch (code) {
        case KXE_RUNSTARTING:
        case KXE_RUNFINISHED:
        case KXE_BREAK:
        case KXE_QUERYCLOSE:
        case KXE_SHUTDOWN:
        case KXE_EDITFILE:
        case KXE_QUERYFILE:
        case KXE_ACTIVATE: return true;
        default: return false;
    }
}

// The character arrays of a record arrive as the other process filled them, so the last byte is
// set before anyone reads them as strings.
template <size_t Size>
void Terminate(char (&field)[Size]) {
    field[Size - 1] = '\0';
}

// The local shared pointer outlives the body, so a callback that disconnects this client only
// removes it from the table. An unknown handle is ignored.
template <class Body>
void ExportOnRemote(HKXCLIENT handle, Body body) noexcept {
    if (const auto client = FindRemoteClient(handle)) ExportStatus([&] { body(*client); });
}

}  // namespace

// Compares addresses without looking behind the handle, so a handle of the other kind, or one
// already disconnected, may be passed in.
std::shared_ptr<RemoteClient> FindRemoteClient(HKXCLIENT handle) {
    for (const auto& client : RemoteClients()) {
        if (client.get() == handle) return client;
    }
    return nullptr;
}

std::optional<std::string> RemoteClient::exchange(const Frame& call) {
    // A call too large for a frame is not sent at all. The caller gets the same empty result as
    // for a lost host, but the channel stays open.
    if (call.payload.size() > kLargestPayload) return std::nullopt;
    channel_.send(call);
    // The host may be asking for the file from inside our call, and would then never reply without the answer.
    const auto isUrgent = [](const Frame& frame) {
        return frame.kind == FrameKind::Reply || frame.code == KXE_QUERYFILE;
    };
    // Kept frames are tried before the socket's state, so a reply that came in just before the
    // host went away is still returned.
    for (;;) {
        if (auto frame = channel_.take(isUrgent)) {
            // A reply with another id goes on to deliver, which closes the channel, and the next
            // rounds then end the wait.
            if (frame->kind == FrameKind::Reply && frame->id == call.id) return std::move(frame->payload);
            deliver(*frame);
        } else if (channel_.isOpen()) {
            channel_.receive(-1);
        } else {
            return std::nullopt;
        }
    }
}

void RemoteClient::dispatchRequests() {
    channel_.receive();
    while (const auto frame = channel_.take([](const Frame&) { return true; })) deliver(*frame);
    if (!channel_.hasEnded()) return;
    // An ended channel would stay readable for ever and keep waking the editor's loop, so its
    // descriptor is silenced for good.
    channel_.snooze(-1);
    EditorRequestFrame goodbye{.request = KXE_HOSTGONE};
    // The flag is set before the callback runs, so a nested dispatch cannot say goodbye twice.
    // After the editor's own disconnect it is already set.
    if (!std::exchange(hasSaidGoodbye_, true)) onRequest_(this, data_, &goodbye);
}

void RemoteClient::deliver(const Frame& frame) {
    const auto request = DecodePayload<EditorRequest>(frame.payload);
    // Replies are taken by exchange, so one that gets here was not awaited. The path must be
    // shorter than the field to leave room for its terminator.
    if (frame.kind == FrameKind::Reply || !IsRequest(frame.code) || !request ||
        request->path.size() >= KX_LONG_PATH_SIZE) {
        return channel_.abort();
    }
    // Noted before the callback, which may answer at once. Notices are not noted, so an answer to
    // one is dropped.
    if (frame.kind == FrameKind::Call) unanswered_.insert(frame.id);
    // A state of 0 means that the request says nothing about the run, and the last known state
    // stays.
    if (request->state != 0) runState_ = request->state;

    EditorRequestFrame delivered{.id = frame.id,
                                 .request = static_cast<int16_t>(frame.code),
                                 .failed = request->failed,
                                 .code = request->code,
                                 .state = request->state,
                                 .thread = request->thread};
    SetField(delivered.path, request->path, platform::kHostEncoding);
    onRequest_(this, data_, &delivered);
}

void RemoteClient::answer(const EditorRequestFrame& frame) {
    // Erasing the id makes a second answer to the same request do nothing.
    if (unanswered_.erase(frame.id) == 0) return;
    // A result other than 0 here means that the run does not go ahead, so the state is corrected
    // without waiting to hear from the host.
    if (frame.request == KXE_RUNSTARTING && frame.result != 0) runState_ = KXRS_STOPPED;
    const EditorRequest answer{
        .result = frame.result, .modified = frame.modified, .path = std::string{FieldText(frame.path)}};
    channel_.send({FrameKind::Reply, static_cast<uint16_t>(frame.request), frame.id, EncodePayload(answer)});
}

void RemoteClient::disconnect() {
    hasSaidGoodbye_ = true;
    channel_.abort();
}

MOXSTATUS RemoteClient::getErrorInfo(ErrorRecord& error) {
    const auto outcome = call<served::GetErrorInfo>();
    error = outcome ? outcome->value : ErrorRecord{.code = KX_NO_CLIENT};
    Terminate(error.procedure), Terminate(error.module), Terminate(error.text);
    return outcome ? outcome->status : MOXSTATUS{KX_NO_CLIENT};
}

int16_t RemoteClient::changeRunState(int16_t request) {
    // Only a query waits for the host. Other requests go out as notices and return the state last
    // heard of, which may not show the change yet.
    if (request == KXRS_QUERY) return runState_ = call<served::ChangeRunState>(request).value_or(KXRS_STOPPED);
    return notify<served::ChangeRunState>(request) ? runState_ : int16_t{KXRS_STOPPED};
}

int32_t RemoteClient::makeRemoteCall(const RpcFrame& frame) {
    const MOXSTATUS missing = ToStatus(Error::InvalidProcedureCall);
    if (frame.code == KXM_RPCUNLOAD) return call<served::UnloadModule>(frame.module).value_or(KX_NO_CLIENT);
    if (frame.code == KXM_RPCBREAKPOINT) {
        // Only clearing a breakpoint can do without a location; an empty one is then sent in its
        // place.
        if (!frame.location && !(frame.flags & MOX_BREAKPOINT_CLEAR)) return missing;
        const BreakpointLocation location = frame.location ? *frame.location : BreakpointLocation{};
        return call<served::SetBreakpoint>(frame.slot, location, frame.flags).value_or(KX_NO_CLIENT);
    }
    if (!frame.path || !frame.loaded) return missing;
    const auto outcome = call<served::LoadModule>(frame.path);
    if (!outcome) return KX_NO_CLIENT;
    if (outcome->status == 0) *frame.loaded = outcome->value;
    return outcome->status;
}

}  // namespace kx::host

using namespace kx;
using namespace kx::host;

MOXSTATUS kx::host::entries::_KXCONNECT(int descriptor, KXEDITORPROC onRequest, intptr_t data, HKXCLIENT* client) {
    return ExportStatus([&] {
        struct stat kind;
        // A refusal here leaves the descriptor with the caller. Once past this check it belongs to
        // the new client's channel.
        if (!onRequest || !client || fstat(descriptor, &kind) != 0 || !S_ISSOCK(kind.st_mode))
            return Error::HostBadArgument;
        // If a program that the editor starts held the socket, the host would not notice the editor's death.
        fcntl(descriptor, F_SETFD, FD_CLOEXEC);
        RemoteClients().push_back(std::make_shared<RemoteClient>(platform::Descriptor{descriptor}, onRequest, data));
        *client = RemoteClients().back().get();
        return Error::None;
    });
}

void kx::host::entries::_KXDISCONNECT(HKXCLIENT handle) {
    ExportOnRemote(handle, [](RemoteClient& client) { client.disconnect(); });
    // The client is closed first and then leaves the table. A call still waiting further up the
    // stack holds its own reference and finds the channel closed.
    std::erase_if(RemoteClients(), [&](const auto& client) { return client.get() == handle; });
}

int kx::host::entries::_KXREQUESTDESCRIPTOR(HKXCLIENT handle) {
    const auto client = FindRemoteClient(handle);
    return client ? client->descriptor() : -1;
}

void kx::host::entries::_KXDISPATCHREQUESTS(HKXCLIENT handle) {
    ExportOnRemote(handle, [](RemoteClient& client) { client.dispatchRequests(); });
}

void kx::host::entries::_KXANSWERREQUEST(HKXCLIENT handle, const EditorRequestFrame* frame) {
    if (frame) ExportOnRemote(handle, [&](RemoteClient& client) { client.answer(*frame); });
}

void kx::host::entries::_KXSETEDITORMODAL(HKXCLIENT handle, int16_t isModal) {
    ExportOnRemote(handle, [&](RemoteClient& client) { client.notify<served::SetModal>(isModal); });
}
