// The routines and search paths by which a host adapts an instance to its surroundings.
#pragma once

#include <kx/hooks.h>

#include <cstdint>
#include <string>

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

/// 0 when the library cannot be loaded.
HMOXLIBRARY LoadLibraryHook(Instance& instance, const char* name);
/// `entry` is a name or MOX_ORDINAL(n). Null when the library lacks it.
MOXPROC GetProcHook(Instance& instance, HMOXLIBRARY library, const char* entry);
/// Does nothing for handle 0.
void FreeLibraryHook(Instance& instance, HMOXLIBRARY library);

}  // namespace kx
