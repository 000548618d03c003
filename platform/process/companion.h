// A second program that a first one starts, and later asks to come to the front instead of starting it again.
// The two share a socket: a byte on it is that request, and the companion closes it when it closes its window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/descriptor.h"
#include "platform/process/child_process.h"

namespace kx::platform {

/// The starter's side. The companion runs on when this is destroyed.
class Companion {
public:
    /// Asks the running companion to raise its window. If there is none, starts `arguments[0]` with these arguments
    /// and one more, which names the socket. False, with errno set, when it cannot be started.
    bool startOrRaise(std::vector<std::string> arguments);

private:
    Descriptor socket_;
    std::optional<ChildProcess> process_;
};

/// The companion's side: the socket that a command-line argument names; not valid for any other argument.
Descriptor StarterSocket(std::string_view argument);

/// Takes the requests that wait on a readable socket. False when the starter has gone.
bool TakeRaiseRequests(const Descriptor& socket);

}  // namespace kx::platform
