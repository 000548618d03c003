// Ties a verified module to what it uses of its instance: libraries, classes, host routines and Globals.
#pragma once

#include "engine/core/modules/module.h"
#include "engine/core/values/errors.h"

namespace kx {

/// Fills the module's bindings, calling the host's hooks and load checks. Raises the first failure; whatever had been
/// taken by then is noted in the module, for UnlinkModule to give back.
void LinkModule(Instance& instance, ModuleRecord& module);

/// Gives back the module's uses of classes and its libraries.
void UnlinkModule(Instance& instance, ModuleRecord& module);

}  // namespace kx
