// The engine's own procedures, which compiled scripts name by MOX_ENGINE_LIBRARY and an ordinal.
#pragma once

#include <kx/native.h>

namespace kx::host {

/// Ended by a null routine.
const MOXORDINALENTRY* EngineOrdinals();

}  // namespace kx::host
