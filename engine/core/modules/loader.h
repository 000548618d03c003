// Loading and unloading modules. A load either gives a whole, verified module in the table or
// leaves nothing behind. Failures are returned, never raised; 53, 48 and 35 also set the
// instance's last error with the name at fault.
#pragma once

#include "engine/core/modules/module.h"
#include "engine/core/modules/path_search.h"
#include "engine/core/values/errors.h"

namespace kx {

/// SplitPath for a path that the host gave, which may be null.
PathParts SplitModulePath(const char* path);

/// Finds, reads and verifies the file, links it to libraries, classes, host routines and Globals,
/// and enters it under `name`. The module has no storage yet.
Error ReadModuleFile(Instance& instance, const char* path, std::string_view name, ModuleHandle& handle);

/// The loaded module of that name, else ReadModuleFile.
Error FindOrReadModule(Instance& instance, const char* path, std::string_view name, ModuleHandle& handle);

/// Gives a plain module its storage unless it has it already. A failure frees the module.
Error BindModule(ModuleHandle handle, Instance& instance);

/// FindOrReadModule, then BindModule; tells the host if the module or its storage is new.
Error LoadModuleByName(Instance& instance, const char* path, std::string_view name, ModuleHandle& handle);

/// Loads script `scriptIndex` of `module.externalScripts`. The caller stores the handle.
Error LoadExternalScript(Instance& instance, const ModuleRecord& module, size_t scriptIndex, ModuleHandle& handle);

/// Releases the module's variables and frees their storage, unless the module is running.
/// BindModule or LoadModuleByName makes it afresh.
void ReleaseModuleStorage(ModuleRecord& module, Instance& instance);

/// Tells the host, frees the module, then unloads whatever the host's own modules no longer reach.
/// Fails for a stale handle and while the module's lock count is not 0.
Error UnloadModule(Instance& instance, ModuleHandle handle);

/// Has the sweep that follows an unload keep the module, as it keeps the host's own. UnloadModule itself is not
/// hindered. Holds are counted.
void HoldModule(Instance& instance, ModuleHandle handle);

/// Gives up one hold, and unloads the module if nothing else keeps it. The handle may be stale.
void ReleaseModuleHold(Instance& instance, ModuleHandle handle);

/// Frees every module without telling the host; for the end of the instance.
void FreeAllModules(Instance& instance);

}  // namespace kx
