// The routines and search paths by which a host adapts an instance to its surroundings.
#pragma once

#include <kx/hooks.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/utf8.h"

namespace kx {

class Instance;

/// Any of them may be null.
struct HostHooks {
    MOXERRORTEXTPROC errorText = nullptr;
    MOXEMITPROC emit = nullptr;

    MOXPROC userIo = nullptr;  ///< A MOXUSERIOEXPROC when userIoTakesContext(), else a MOXUSERIOPROC.
    uint16_t userIoForm = 0;
    bool userIoTakesContext() const { return (userIoForm & MOX_USERIO_EXTENDED) != 0; }

    MOXLOADLIBRARYPROC loadLibrary = nullptr;
    MOXGETPROCADDRPROC getProcedure = nullptr;
    MOXFREELIBRARYPROC freeLibrary = nullptr;
};

/// Lists of directories separated by ";"; empty when not set.
struct SearchPaths {
    std::string source;  ///< For include files.
    std::string binary;  ///< For compiled modules.
};

/// The library that a module in `encoding` names, or a host (in UTF-8); 0 when it cannot be loaded. The hook gets the
/// name as the system spells it, and none that holds a character that the code page lacks.
HMOXLIBRARY LoadLibraryHook(Instance& instance, std::string_view name, platform::ScriptEncoding encoding);
/// `entry` is a name or MOX_ORDINAL(n). Null when the library lacks it.
MOXPROC GetProcHook(Instance& instance, HMOXLIBRARY library, const char* entry);
/// Does nothing for handle 0.
void FreeLibraryHook(Instance& instance, HMOXLIBRARY library);

}  // namespace kx
