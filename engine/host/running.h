// Running a script for a host, or for another script. Whatever a run changes in the instance it puts back, so runs
// nest.
#pragma once

#include <kx/base.h>

#include <cstdint>

namespace kx::host {

struct ClientRecord;

/// The ordinals under which modules store the two forms of qzRunScript.
inline constexpr int16_t kRunScriptOrdinal = 554;
inline constexpr int16_t kRunScriptFunctionOrdinal = 555;

/// Registers both forms of qzRunScript; gives the status of the first that fails, or 0.
MOXSTATUS RegisterRunScript(ClientRecord& client);

}  // namespace kx::host
