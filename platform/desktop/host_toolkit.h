// The toolkit of a host that runs an event loop of its own, as far as it can be seen without loading one: a Qt
// application, or a GLib main loop (GTK's, or Qt's on its GLib dispatcher) that is running us.
#pragma once

namespace kx::platform {

struct HostToolkit {
    const void* qtApplication = nullptr;  ///< The process's Qt application, the host's or ours.
    bool isInGlibLoop = false;            ///< A GLib main loop of this thread is running us, from one of its handlers.
};

/// What the process has of a toolkit. Nothing is loaded to find out.
HostToolkit FindHostsToolkit();

/// Its `isInGlibLoop` alone.
bool IsInGlibLoop();

/// Runs the handlers of what is ready in GLib's default main context, without waiting. Nothing without GLib.
void DispatchGlibContext();

}  // namespace kx::platform
