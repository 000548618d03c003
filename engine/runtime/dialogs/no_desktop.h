// What a script gets when it asks for a window and there is no desktop to show one on.
#pragma once

#include "engine/core/instance/thread.h"

namespace kx::runtime {

[[noreturn]] inline void RaiseNoDesktop(Context& context) {
    context.raise(Error::DeviceUnavailable);
}

/// The handler of the builtins that cannot do without one.
inline void needsDesktop(moxThread& thread, std::byte* /*areaEnd*/) {
    RaiseNoDesktop(thread);
}

}  // namespace kx::runtime
