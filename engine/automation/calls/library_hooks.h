// The library hooks that an instance starts with, on the dynamic linker; <kx/native.h> has their rules.
#pragma once

#include <kx/native.h>

namespace kx {
class Instance;
}

namespace kx::automation {

/// Gives MOX_ENGINE_LIBRARY its ordinals. The table ends with a null routine and is not copied.
void SetEngineOrdinals(const MOXORDINALENTRY* table);

void InstallLibraryHooks(Instance& instance);

}  // namespace kx::automation
