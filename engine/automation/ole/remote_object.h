// Objects in other programs, reached over the session bus as docs/servers.md describes. Each has one stand-in here,
// so that `Is` works, and that holds one of the server's references.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/automation/ole/class_files.h"
#include "engine/automation/ole/interfaces.h"

namespace kx::platform {
class SessionBus;
}

namespace kx::automation {

/// One run of a server's program. Another that takes its well-known name is not it.
struct RemoteServer {
    std::shared_ptr<platform::SessionBus> bus;
    std::string uniqueName;

    bool operator==(const RemoteServer&) const = default;
};

/// These give MK_E_UNAVAILABLE for a class that has no bus name.
HRESULT CreateRemoteObject(const InstalledClass& installed, Reference<IUnknown>& object);
HRESULT FindRemoteActiveObject(const InstalledClass& installed, Reference<IUnknown>& object);
HRESULT FindRemoteDocument(const InstalledClass& installed, const std::string& path, Reference<IUnknown>& object);

/// The stand-in, with a reference for the caller, of an object that came in a reply. Null for the path of Nothing.
IDispatch* AdoptRemoteObject(const RemoteServer& server, const std::string& path);

/// The path by which `server` knows an object, which may be null; nothing for one that is not its own.
std::optional<std::string> RemotePathOf(const RemoteServer& server, const void* object);

bool IsRemoteObject(const void* object);

}  // namespace kx::automation
