// A client: one host's embedding of the engine. This layer stands on the engine's public API, as a host could itself.
#pragma once

#include <kx/host.h>

#include <memory>
#include <string>

#include "engine/core/values/error_sink.h"
#include "engine/host/editing.h"
#include "engine/host/error_records.h"
#include "engine/host/run_states.h"
#include "engine/host/stream_hooks.h"
#include "platform/messages/pump.h"

/// What a client handle points to; always a ClientRecord.
struct KXCLIENT {};

namespace kx::host {

/// How the client reaches its host.
struct Host {
    HKXWINDOW window = 0;
    intptr_t data = 0;
    KXSTATEMENTPROC onStatement = nullptr;
    KXPUMPPROC pump = nullptr;
    /// Lets DoEvents and the waits run the pump that the host gave.
    std::unique_ptr<platform::EventSource> pumpSource;

    /// The host's answers, kept once it has given them.
    std::string productName;
    std::string binaryStreamName;
};

struct ClientRecord : KXCLIENT {
    HMOX instance = nullptr;
    Host host;
    ErrorRecords errors{};
    Runs runs;
    Editor editor;
    StreamHooks streams;
    uint32_t compileOptions = 0;  ///< Those of the last compile.

    bool compilesWith(uint32_t option) const { return (compileOptions & option) != 0; }
};

/// These give null when there is no such client. Looking up needs no memory.
ClientRecord* FindClient(HKXCLIENT handle) noexcept;
ClientRecord* ClientOf(HMOX instance) noexcept;
ClientRecord* ClientOf(MOX_HCONTEXT context);

/// The client meant by a call that names none: the newest, until any client ends.
ClientRecord* ProcessClient() noexcept;

/// The client that a call means: the one it names, or the process's own when it names none.
inline ClientRecord* ClientMeant(HKXCLIENT handle) noexcept {
    return handle ? FindClient(handle) : ProcessClient();
}

/// The boundary of an export that takes a client and returns a status.
template <class Body>
MOXSTATUS ExportOnClient(HKXCLIENT handle, Body&& body) noexcept {
    ClientRecord* client = FindClient(handle);
    return client ? ExportStatus([&] { return body(*client); }) : ToStatus(Error::HostBadArgument);
}

/// What a call that compiles or runs clears as it begins. A compile keeps the detail of a nested run's error.
enum class Work { Compile, Run };

/// The boundary of an export that compiles or runs. The records are cleared before anything that may fail, so that a
/// failure of the body is left in the last error, unless the body has put something there that says more.
template <class Body>
int16_t ExportWork(HKXCLIENT handle, Work work, Body&& body) noexcept {
    if (ClientRecord* client = FindClient(handle)) {
        client->errors.last = client->errors.fileSystem = {};
        if (work == Work::Run) client->errors.detail = {};
    }
    const MOXSTATUS status = ExportOnClient(handle, body);
    ClientRecord* client = FindClient(handle);
    if (client && status != 0 && client->errors.last.code == 0) client->errors.last.code = status;
    return status == 0;
}

}  // namespace kx::host
