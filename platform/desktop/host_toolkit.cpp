#include "platform/desktop/host_toolkit.h"

#include <dlfcn.h>

namespace kx::platform {

namespace {

/// A symbol of a library that is loaded already; null if it is not. Nothing is loaded here.
void* LoadedSymbol(const char* library, const char* name) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    void* symbol = handle ? dlsym(handle, name) : nullptr;
    // One reference is kept, so that what it gives stays valid; the library was loaded for good anyway.
    if (handle && !symbol) dlclose(handle);
    return symbol;
}

template <class Function>
Function* LoadedFunction(const char* library, const char* name) {
    return reinterpret_cast<Function*>(LoadedSymbol(library, name));
}

struct Glib {
    using Context = struct GMainContext;
    Context* (*defaultContext)() = nullptr;
    int (*isOwner)(Context*) = nullptr;
    int (*pending)(Context*) = nullptr;
    int (*iteration)(Context*, int mayBlock) = nullptr;
};

/// Null until the process has GLib.
const Glib* LoadedGlib() {
    static Glib glib;
    if (glib.iteration) return &glib;
    constexpr const char* kLibrary = "libglib-2.0.so.0";
    glib.defaultContext = LoadedFunction<Glib::Context*()>(kLibrary, "g_main_context_default");
    glib.isOwner = LoadedFunction<int(Glib::Context*)>(kLibrary, "g_main_context_is_owner");
    glib.pending = LoadedFunction<int(Glib::Context*)>(kLibrary, "g_main_context_pending");
    if (glib.defaultContext && glib.isOwner && glib.pending)
        glib.iteration = LoadedFunction<int(Glib::Context*, int)>(kLibrary, "g_main_context_iteration");
    return glib.iteration ? &glib : nullptr;
}

}  // namespace

const void* QtApplication() {
    // QCoreApplication::self, which QCoreApplication::instance() reads.
    static const void* const* self = nullptr;
    if (!self) self = static_cast<void* const*>(LoadedSymbol("libQt6Core.so.6", "_ZN16QCoreApplication4selfE"));
    return self ? *self : nullptr;
}

bool IsInGlibLoop() {
    const Glib* glib = LoadedGlib();
    return glib && glib->isOwner(glib->defaultContext());
}

void DispatchGlibContext() {
    // A source that is always ready, as an idle handler may be, must not keep us here.
    constexpr int kMostRounds = 64;
    const Glib* glib = LoadedGlib();
    if (!glib) return;
    for (int round = 0; round < kMostRounds && glib->pending(nullptr); ++round) glib->iteration(nullptr, false);
}

}  // namespace kx::platform
