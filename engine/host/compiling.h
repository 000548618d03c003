// Compiling a script into its own storage.
#pragma once

#include <kx/host.h>

namespace kx::host {

/// The options of every compile that the host did not ask for itself.
inline constexpr uint32_t kStrictOptions = KX_COMPILE_DECLARED_CALLS | KX_COMPILE_REQUIRE_DIM;

}  // namespace kx::host
