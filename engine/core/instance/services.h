// The one way up: what the core needs of the runtime library and of automation. The library entry fills it in.
// A method that is not overridden behaves like an engine without that feature.
#pragma once

#include "engine/core/values/errors.h"

namespace kx {

class Instance;

class Services {
public:
    /// The library is starting.
    virtual void startLibrary() {}

    // What a new instance gets after its builtins, in this order. A failure ends its creation, except that of SQL.
    // The core has looked at the switch texts of the clipboard, DDE and SQL.

    virtual Error setUpAutomation(Instance&) { return Error::None; }
    virtual Error setUpClipboard(Instance&) { return Error::None; }
    virtual Error setUpDde(Instance&) { return Error::None; }
    virtual Error setUpSql(Instance&) { return Error::None; }
    virtual Error setUpCallBackClass(Instance&) { return Error::None; }
    virtual void installLibraryHooks(Instance&) {}

    /// Closes the file channels of the instance's scripts, ignoring errors.
    virtual void closeAllFiles(Instance&) {}
    /// The instance is ending, perhaps half set up. Its threads, modules and Globals are gone; its classes are not.
    virtual void shutDown(Instance&) {}

protected:
    ~Services() = default;
};

/// Those given to InitDllInstance.
Services& UpperLayers();

}  // namespace kx
