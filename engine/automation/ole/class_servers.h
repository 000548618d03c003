// Asking the server of an installed class for an object. Where a class has both, its shared object comes before its
// program. Only a creation loads or starts a server; a running object can only be had from one that is running.
#pragma once

#include <string>

#include "engine/automation/ole/class_files.h"
#include "engine/automation/ole/interfaces.h"

namespace kx::automation {

/// Success means an object, in all three.
HRESULT CreateInstance(const InstalledClass& installed, Reference<IUnknown>& object);
HRESULT FindActiveObject(const InstalledClass& installed, Reference<IUnknown>& object);
HRESULT FindDocument(const InstalledClass& installed, const std::string& path, Reference<IUnknown>& object);

}  // namespace kx::automation
