#include "engine/host/client.h"

#include <kx/host_hooks.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/exports/entries.h"
#include "engine/host/running.h"
#include "platform/memory/lasting.h"
#include "platform/messages/window.h"

namespace kx::host {

namespace {

struct Clients {
    std::vector<ClientRecord*> live;
    ClientRecord* ofProcess = nullptr;
};

Clients& TheClients() noexcept {
    // A host may end its client from a static destructor.
    return platform::Lasting<Clients>();
}

template <class Test>
ClientRecord* FindClientThat(Test test) noexcept {
    const auto& live = TheClients().live;
    const auto found = std::find_if(live.begin(), live.end(), test);
    return found != live.end() ? *found : nullptr;
}

bool ConnectToEngine(ClientRecord& client, MOXUSERIOPROC console) {
    return (!console || MOXSETUSERIOCALLBACK(client.instance, console) == 0) &&
           MOXSETERRORTEXTCALLBACK(client.instance, _KXERRORTEXTCALLBACK) == 0 &&
           MOXSETCLIENTINSTANCEDATA(client.instance, reinterpret_cast<intptr_t>(&client)) == 0 &&
           MOXSETINSTANCEFLAGS(client.instance, MOX_INSTANCE_NUMBER_ALL_BUTTONS) == 0;
}

MOXSTATUS RegisterTruthValues(ClientRecord& client) {
    constexpr int16_t kTrue = -1, kFalse = 0;
    if (const MOXSTATUS status = ::KXREGISTERCONST(&client, "TRUE", MOX_TYPE_INTEGER, 0, &kTrue)) return status;
    return ::KXREGISTERCONST(&client, "FALSE", MOX_TYPE_INTEGER, 0, &kFalse);
}

/// The pump that a host gave, which handles the host's own events: so DoEvents and the waits run it, but nothing does
/// between two statements.
class HostPump final : public platform::EventSource {
public:
    explicit HostPump(ClientRecord& client) : client_(client) { startServing(-1); }

private:
    bool dispatch() override {
        // A host's pump that pumps ours would lead straight back here. It may also end its client meanwhile, so the
        // guard outlives us.
        static platform::ReentryGuard reentry;
        if (const platform::ReentryGuard::Entry entry{reentry}; entry) client_.host.pump(&client_, client_.host.data);
        return false;
    }

    bool servesHost() const override { return true; }

    ClientRecord& client_;
};

Error EndClient(ClientRecord& client);

Error StartClient(Host host, MOXUSERIOPROC console, HKXCLIENT& handle) {
    Clients& clients = TheClients();
    clients.live.reserve(clients.live.size() + 1);
    auto client = std::make_unique<ClientRecord>();
    if (host.pump != _KXDEFMESSAGEPUMP) host.pumpSource = std::make_unique<HostPump>(*client);
    client->host = std::move(host);

    if (const MOXSTATUS status = MOXINITIATE(&client->instance, client->host.window)) return ToError(status);
    if (!ConnectToEngine(*client, console)) {
        MOXTERMINATE(client->instance);
        return Error::ClientSetUpFailed;
    }
    ClientRecord* const older = clients.ofProcess;
    ClientRecord& started = *(clients.ofProcess = clients.live.emplace_back(client.release()));
    // A client without the names that its header promises is no client: its scripts would not compile.
    MOXSTATUS status = RegisterTruthValues(started);
    if (status == 0) status = RegisterRunScript(started);
    if (status != 0) {
        EndClient(started);
        clients.ofProcess = older;
        return ToError(status);
    }
    handle = &started;
    return Error::None;
}

Error EndClient(ClientRecord& client) {
    const Error error = ToError(MOXTERMINATE(client.instance));
    if (error == Error::ThreadIsRunning) return error;
    // Any other failure came from an object that a Global held, and each attempt releases at least that one.
    constexpr int kMostAttempts = 0xFFFF;
    for (int attempts = 1; Failed(error) && attempts < kMostAttempts && MOXTERMINATE(client.instance) != 0;) ++attempts;

    DropEditor(client);
    std::erase(TheClients().live, &client);
    TheClients().ofProcess = nullptr;
    delete &client;
    return Error::None;
}

}  // namespace

ClientRecord* FindClient(HKXCLIENT handle) noexcept {
    return FindClientThat([&](const ClientRecord* client) { return client == handle; });
}

ClientRecord* ClientOf(HMOX instance) noexcept {
    return FindClientThat([&](const ClientRecord* client) { return client->instance == instance; });
}

ClientRecord* ClientOf(MOX_HCONTEXT context) {
    HMOX instance = nullptr;
    return ::MOXCONTEXT(context, MOX_CONTEXT_INSTANCE, &instance) == 0 ? ClientOf(instance) : nullptr;
}

ClientRecord* ProcessClient() noexcept {
    return TheClients().ofProcess;
}

}  // namespace kx::host

using namespace kx;
using namespace kx::host;

MOXSTATUS entries::KXINITIATE(HKXWINDOW window, intptr_t, KXSTATEMENTPROC onStatement, MOXUSERIOPROC console,
                              KXPUMPPROC pump, HKXCLIENT* client) {
    return ExportStatus([&] {
        if (!platform::Window::Find(window) || !onStatement || !client) return Error::HostBadArgument;
        return StartClient({.window = window, .onStatement = onStatement, .pump = pump ? pump : ::_KXDEFMESSAGEPUMP},
                           console, *client);
    });
}

MOXSTATUS entries::KXTERMINATE(HKXCLIENT handle, int16_t keepEditor) {
    const ClientRecord* client = FindClient(handle);
    if (!client) return ToStatus(Error::HostBadArgument);
    // While the editor is told of a run's start or end, no thread runs that would make the engine refuse.
    if (IsServingEditor(*client) || (client->runs.isInProgress() && client->runs.depth == 0))
        return ToStatus(Error::ThreadIsRunning);
    if (!keepEditor && !client->runs.isInProgress()) ::KXSHUTDOWNEDITOR(handle);
    // The host may have ended the client itself, on hearing that the editor has closed.
    return FindClient(handle) ? ExportOnClient(handle, EndClient) : MOXSTATUS{0};
}

MOXSTATUS entries::KXSETCLIENTINSTANCEDATA(HKXCLIENT handle, intptr_t data) {
    return ExportOnClient(handle, [&](ClientRecord& client) { client.host.data = data; });
}

MOXSTATUS entries::KXGETCLIENTINSTANCEDATA(HKXCLIENT handle, intptr_t* data) {
    if (!data) return ToStatus(Error::HostBadArgument);
    ClientRecord* client = ClientMeant(handle);
    if (!handle && !client) return ToStatus(Error::NoClient);
    return ExportOnClient(client, [&](ClientRecord& meant) { *data = meant.host.data; });
}

HMOX kx::host::entries::_KXGETHMOX(HKXCLIENT handle) {
    const ClientRecord* client = FindClient(handle);
    return client ? client->instance : nullptr;
}

int16_t kx::host::entries::_KXDEFMESSAGEPUMP(HKXCLIENT, intptr_t) {
    ExportStatus([] {
        while (platform::PumpMessages()) {
        }
    });
    return 0;
}
