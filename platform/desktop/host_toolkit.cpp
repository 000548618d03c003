#include "platform/desktop/host_toolkit.h"

#include <dlfcn.h>
#include <link.h>

namespace kx::platform {

namespace {

/// How many libraries the process has loaded so far. Looking for one library is slow; this is not.
unsigned long long LoadCount() {
    unsigned long long count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* count) {
            *static_cast<unsigned long long*>(count) = info->dlpi_adds;
            return 1;
        },
        &count);
    return count;
}

/// A library that the process may have loaded.
struct Library {
    const char* name;
    void* handle = nullptr;
    unsigned long long lookedAfter = 0;  ///< The load count when it was last looked for.

    /// Null if the library is not loaded; `loadCount` tells whether that is worth asking again. Nothing is loaded
    /// here. One reference is kept, so that what it gives stays valid; a toolkit is loaded for good anyway.
    void* find(unsigned long long loadCount) {
        if (!handle && loadCount != lookedAfter) {
            lookedAfter = loadCount;
            handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
        }
        return handle;
    }
};

Library qtCore{"libQt6Core.so.6"};
Library glibLibrary{"libglib-2.0.so.0"};

struct Glib {
    using Context = struct GMainContext;
    Context* (*defaultContext)() = nullptr;
    int (*isOwner)(Context*) = nullptr;
    int (*pending)(Context*) = nullptr;
    int (*iteration)(Context*, int mayBlock) = nullptr;
};

template <class Function>
Function* FunctionOf(void* library, const char* name) {
    return reinterpret_cast<Function*>(dlsym(library, name));
}

/// Null until the process has GLib.
const Glib* LoadedGlib(unsigned long long loadCount) {
    static Glib glib;
    if (glib.iteration) return &glib;
    void* const library = glibLibrary.find(loadCount);
    if (!library) return nullptr;
    glib.defaultContext = FunctionOf<Glib::Context*()>(library, "g_main_context_default");
    glib.isOwner = FunctionOf<int(Glib::Context*)>(library, "g_main_context_is_owner");
    glib.pending = FunctionOf<int(Glib::Context*)>(library, "g_main_context_pending");
    if (glib.defaultContext && glib.isOwner && glib.pending)
        glib.iteration = FunctionOf<int(Glib::Context*, int)>(library, "g_main_context_iteration");
    return glib.iteration ? &glib : nullptr;
}

bool IsInLoop(const Glib* glib) {
    return glib && glib->isOwner(glib->defaultContext());
}

const void* QtApplicationOf(void* library) {
    // QCoreApplication::self, which QCoreApplication::instance() reads.
    static const void* const* self = nullptr;
    if (!self && library) self = static_cast<const void* const*>(dlsym(library, "_ZN16QCoreApplication4selfE"));
    return self ? *self : nullptr;
}

}  // namespace

HostToolkit FindHostsToolkit() {
    const unsigned long long loadCount = qtCore.handle && glibLibrary.handle ? 0 : LoadCount();
    return {QtApplicationOf(qtCore.find(loadCount)), IsInLoop(LoadedGlib(loadCount))};
}

bool IsInGlibLoop() {
    return IsInLoop(LoadedGlib(glibLibrary.handle ? 0 : LoadCount()));
}

void DispatchGlibContext() {
    // A source that is always ready, as an idle handler may be, must not keep us here.
    constexpr int kMostRounds = 64;
    const Glib* glib = LoadedGlib(glibLibrary.handle ? 0 : LoadCount());
    if (!glib) return;
    for (int round = 0; round < kMostRounds && glib->pending(nullptr); ++round) glib->iteration(nullptr, false);
}

}  // namespace kx::platform
