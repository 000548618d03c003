// The variables of object modules, which exist once for each object and are kept in the object by its class.
#pragma once

#include "engine/core/values/errors.h"

namespace kx {

class Instance;
class moxThread;
struct ModuleRecord;

/// Whether a call into the module may be made on `object`: an object module needs one, and any other takes none.
Error CheckModuleObject(const ModuleRecord& module, const void* object);

/// The variables that the module's procedures use when called on `object`, made on first use; for a plain module,
/// its own. They are null if the module has none. The descriptor area is at ModuleRecord::descriptorAreaOffset.
Error GetObjectModuleData(moxThread& thread, ModuleRecord& module, void* object, void*& data);

/// Takes the variables off the object and frees them.
Error FreeObjectModuleData(Instance& instance, ModuleRecord& module, void* object);

}  // namespace kx
