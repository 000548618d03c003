// Calling the library hooks, and the exports that set and get an instance's hooks and paths.
#include "engine/core/instance/host_hooks.h"

#include <algorithm>
#include <cstring>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/modules/file_system.h"
#include "engine/core/values/text_routines.h"

namespace kx {

// Calls the library hooks that a host has installed, and lets the host set and read these, its
// other callbacks and the search paths. Everything is kept in `hooks` and `paths` of the instance,
// so a setter takes effect with the next call that looks there. A hook that is not installed
// counts as a failure to find: loading gives 0, looking up an entry gives null, and freeing does
// nothing. The setters accept null, which removes a callback or empties a path.
HMOXLIBRARY LoadLibraryHook(Instance& instance, std::string_view name, platform::ScriptEncoding encoding) {
    const MOXLOADLIBRARYPROC hook = instance.hooks.loadLibrary;
    // The libraries of a module are loaded as it is linked, when no code of it runs to tell its encoding.
    if (!hook || platform::NamesNothing(name, encoding)) return 0;
    // The converted name is a temporary that lives only until the hook returns; a hook that needs
    // it longer must copy it.
    return hook(platform::ToNativeName(name, encoding).c_str(), instance.context.handle());
}

MOXPROC GetProcHook(Instance& instance, HMOXLIBRARY library, const char* entry) {
    const MOXGETPROCADDRPROC hook = instance.hooks.getProcedure;
    return hook ? hook(library, entry, instance.context.handle()) : nullptr;
}

void FreeLibraryHook(Instance& instance, HMOXLIBRARY library) {
    // The hook installed at this moment is called, which need not belong to the set that loaded
    // the library.
    if (library && instance.hooks.freeLibrary) instance.hooks.freeLibrary(library, instance.context.handle());
}

namespace {

// Lets a host pass null for a result that it does not need. Value is deduced from both arguments,
// so their types must match exactly.
template <class Value>
void StoreIfWanted(Value* destination, Value value) {
    if (destination) *destination = value;
}

// The pointer to member chooses between the source and the binary path, so both setters share this
// code. The path is copied and stored as given; null and "" both leave it empty.
MOXSTATUS SetPath(HMOX handle, std::string SearchPaths::*which, const char* path) {
    return ExportOnInstance(handle, [&](Instance& instance) { instance.paths.*which = path ? path : ""; });
}

// The host receives a copy limited by `size`, which a later change of the path does not affect.
MOXSTATUS GetPath(HMOX handle, std::string SearchPaths::*which, char* buffer, int16_t size) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        CopyTextBounded(buffer, size, instance.paths.*which, platform::kHostEncoding);
    });
}

}  // namespace
}  // namespace kx

using namespace kx;

MOXSTATUS kx::host::entries::MOXSETSOURCEPATH(HMOX instance, const char* path) {
    return SetPath(instance, &SearchPaths::source, path);
}

MOXSTATUS kx::host::entries::MOXSETBINARYPATH(HMOX instance, const char* path) {
    return SetPath(instance, &SearchPaths::binary, path);
}

MOXSTATUS kx::host::entries::MOXGETSOURCEPATH(HMOX instance, char* buffer, int16_t size) {
    return GetPath(instance, &SearchPaths::source, buffer, size);
}

MOXSTATUS kx::host::entries::MOXGETBINARYPATH(HMOX instance, char* buffer, int16_t size) {
    return GetPath(instance, &SearchPaths::binary, buffer, size);
}

MOXSTATUS kx::host::entries::MOXGETINSTANCEINFO(HMOX handle, InstanceInfo* info, int16_t size) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        // The first member tells whether the host has replaced the default file hooks.
        const InstanceInfo whole{!instance.state<FileSystem>().usesDefaultHooks(), 0};
        // A host that knows a shorter structure gets just its beginning, and one that passes a
        // larger size keeps its remaining bytes unchanged. The test for size > 0 must come first:
        // as a size_t, -1 would be a huge number, and min would then choose the whole structure.
        if (info && size > 0) std::memcpy(info, &whole, std::min<size_t>(size, sizeof whole));
    });
}

MOXSTATUS kx::host::entries::MOXSETUSERIOCALLBACK(HMOX instance, MOXUSERIOPROC callback) {
    // Form 0 lacks MOX_USERIO_EXTENDED, so the callback is later taken for a MOXUSERIOPROC, the
    // type it had before this cast.
    return ::MOXSETUSERIOCALLBACKEX(instance, reinterpret_cast<MOXPROC>(callback), 0);
}

MOXSTATUS kx::host::entries::MOXSETUSERIOCALLBACKEX(HMOX handle, MOXPROC callback, uint16_t form) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        // The callback and its form belong together: the form alone tells which signature the
        // untyped pointer has, so one must not be changed without the other.
        instance.hooks.userIo = callback;
        instance.hooks.userIoForm = form;
    });
}

MOXSTATUS kx::host::entries::MOXGETUSERIOCALLBACK(HMOX handle, MOXUSERIOPROC* callback) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        // An extended callback has another signature and must not be called as a MOXUSERIOPROC, so
        // the host gets an error and its variable is left alone. The form decides, even if the
        // callback itself is null.
        if (instance.hooks.userIoTakesContext()) return Error::ExtendedCallbackInstalled;
        StoreIfWanted(callback, reinterpret_cast<MOXUSERIOPROC>(instance.hooks.userIo));
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXGETUSERIOCALLBACKEX(HMOX handle, MOXPROC* callback, uint16_t* form) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        // Works for both kinds of callback; the host needs the form to know to which type it may
        // cast the pointer.
        StoreIfWanted(callback, instance.hooks.userIo);
        StoreIfWanted(form, instance.hooks.userIoForm);
    });
}

MOXSTATUS kx::host::entries::MOXSETEMITCALLBACK(HMOX handle, MOXEMITPROC callback) {
    return ExportOnInstance(handle, [&](Instance& instance) { instance.hooks.emit = callback; });
}

MOXSTATUS kx::host::entries::MOXGETEMITCALLBACK(HMOX handle, MOXEMITPROC* callback) {
    return ExportOnInstance(handle, [&](Instance& instance) { StoreIfWanted(callback, instance.hooks.emit); });
}

MOXSTATUS kx::host::entries::MOXSETERRORTEXTCALLBACK(HMOX handle, MOXERRORTEXTPROC callback) {
    return ExportOnInstance(handle, [&](Instance& instance) { instance.hooks.errorText = callback; });
}

MOXSTATUS kx::host::entries::MOXGETERRORTEXTCALLBACK(HMOX handle, MOXERRORTEXTPROC* callback) {
    return ExportOnInstance(handle, [&](Instance& instance) { StoreIfWanted(callback, instance.hooks.errorText); });
}

MOXSTATUS kx::host::entries::MOXSETDLLFUNCS(HMOX handle, MOXLOADLIBRARYPROC loadLibrary,
                                            MOXGETPROCADDRPROC getProcedure, MOXFREELIBRARYPROC freeLibrary) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        // All three are replaced at once, so a null argument removes that hook and does not keep
        // the former one. Libraries already loaded are not freed here; their handles go to the new
        // hooks from now on.
        instance.hooks.loadLibrary = loadLibrary;
        instance.hooks.getProcedure = getProcedure;
        instance.hooks.freeLibrary = freeLibrary;
    });
}

MOXSTATUS kx::host::entries::MOXGETDLLFUNCS(HMOX handle, MOXLOADLIBRARYPROC* loadLibrary,
                                            MOXGETPROCADDRPROC* getProcedure, MOXFREELIBRARYPROC* freeLibrary) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        // Each result is optional by itself, so a host may ask for just one of the hooks.
        StoreIfWanted(loadLibrary, instance.hooks.loadLibrary);
        StoreIfWanted(getProcedure, instance.hooks.getProcedure);
        StoreIfWanted(freeLibrary, instance.hooks.freeLibrary);
    });
}

MOXSTATUS kx::host::entries::MOXLOCKPARAM(MOX_HCONTEXT, va_list) {
    return 0;
}

MOXSTATUS kx::host::entries::MOXLOCKVARIABLE(MOX_HCONTEXT, va_list) {
    return 0;
}
