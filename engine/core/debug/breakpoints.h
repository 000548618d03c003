// The numbered breakpoint slots of an instance. Several slots may name one statement, which keeps its breakpoint until
// the last of them has gone.
#pragma once

#include "engine/core/modules/module.h"

namespace kx {

/// Empties the slots of a module that is being unloaded.
void DropModuleBreakpoints(Instance& instance, ModuleHandle module);

}  // namespace kx
