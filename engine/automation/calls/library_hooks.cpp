// A library handle is dlopen's, or one of a few small numbers for the libraries that are always there.
#include "engine/automation/calls/library_hooks.h"

#include <dlfcn.h>
#include <link.h>

#include <new>
#include <string>
#include <string_view>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "platform/files/paths.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx::automation {
namespace {

constexpr size_t kMaxLibraryName = 127;

enum FixedLibrary : HMOXLIBRARY { kEngine = 1, kUser, kKernel, kGdi, kLastFixedLibrary = kGdi };

constexpr std::pair<std::string_view, FixedLibrary> kFixedLibraries[] = {
    {"KX220E", kEngine}, {"USER", kUser}, {"KERNEL", kKernel}, {"GDI", kGdi}};

constinit const MOXORDINALENTRY* engineOrdinals = nullptr;

/// The handle of a library that was loaded, else null.
void* SharedObjectOf(HMOXLIBRARY library) {
    return library >= 0 && library <= kLastFixedLibrary ? nullptr : reinterpret_cast<void*>(library);
}

/// Every symbol is bound at once: one that was found missing in the middle of a call would end the process. The name is
/// spelt as the system spells it, so that it goes out as the bytes that it is.
void* Open(const std::string& name) {
    constexpr int kMode = RTLD_NOW | RTLD_LOCAL;
    if (platform::DirectoryOf(name).empty()) return dlopen(name.c_str(), kMode);
    const platform::NativePath path = platform::ResolveFullPath(name, platform::ScriptEncoding::Utf8);
    return path ? dlopen(path.c_str(), kMode) : nullptr;
}

/// The compiler adds that extension to every name that has none.
std::string_view WithoutDllExtension(std::string_view name) {
    return platform::EqualsIgnoringCase(platform::ExtensionOf(name), "DLL") ? platform::WithoutExtension(name) : name;
}

void* OpenUnderAnyName(const std::string& name) {
    if (void* const library = Open(name)) return library;

    const std::string folder{platform::DirectoryOf(name)};
    const std::string_view file = platform::FileNameOf(name);
    const std::string stem{WithoutDllExtension(file)};
    if (stem == file && !platform::ExtensionOf(file).empty()) return nullptr;
    for (const std::string& spelling : {stem, platform::LowerCased(stem)}) {
        for (const char* prefix : {"", "lib"}) {
            if (void* const library = Open(folder + prefix + spelling + ".so")) return library;
        }
    }
    return nullptr;
}

/// The shared object, or the program, in which an address lies.
link_map* ObjectAt(const void* address) {
    Dl_info info;
    void* object = nullptr;
    return dladdr1(address, &info, &object, RTLD_DL_LINKMAP) != 0 ? static_cast<link_map*>(object) : nullptr;
}

const MOXORDINALENTRY* OrdinalsOf(void* library) {
    // dlsym goes on to the libraries that this one needs, whose ordinals mean other things.
    const void* const table = dlsym(library, "MOXORDINALTABLE");
    link_map* own = nullptr;
    if (table == nullptr || dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 || ObjectAt(table) != own) return nullptr;
    return static_cast<const MOXORDINALENTRY*>(table);
}

MOXPROC FindOrdinal(const MOXORDINALENTRY* table, uintptr_t ordinal) {
    for (; table != nullptr && table->routine != nullptr; ++table) {
        if (table->ordinal == ordinal) return table->routine;
    }
    return nullptr;
}

MOXPROC FindName(void* library, const char* name) {
    void* routine = dlsym(library, name);
    if (routine == nullptr) routine = dlsym(library, platform::UpperCased(name).c_str());
    return reinterpret_cast<MOXPROC>(routine);
}

MOXPROC FindEngineName(const char* name) {
    // The default scope of a look-up that is made from here includes the engine, however the host has loaded it.
    const MOXPROC routine = FindName(RTLD_DEFAULT, name);
    return ObjectAt(reinterpret_cast<void*>(routine)) == ObjectAt(kFixedLibraries) ? routine : nullptr;
}

}  // namespace

void SetEngineOrdinals(const MOXORDINALENTRY* table) {
    engineOrdinals = table;
}

void InstallLibraryHooks(Instance& instance) {
    instance.hooks.loadLibrary = MOXILOADLIBRARY;
    instance.hooks.getProcedure = MOXIGETPROCADDR;
    instance.hooks.freeLibrary = MOXIFREELIBRARY;
}

}  // namespace kx::automation

using namespace kx::automation;

HMOXLIBRARY kx::host::entries::MOXILOADLIBRARY(const char* name, MOX_HCONTEXT) try {
    const std::string_view written = name != nullptr ? name : "";
    if (written.empty() || written.size() > kMaxLibraryName) return 0;
    for (const auto& [fixedName, handle] : kFixedLibraries) {
        if (kx::platform::EqualsIgnoringCase(WithoutDllExtension(written), fixedName)) return handle;
    }
    return reinterpret_cast<HMOXLIBRARY>(OpenUnderAnyName(name));
} catch (const std::bad_alloc&) {
    return 0;
}

MOXPROC kx::host::entries::MOXIGETPROCADDR(HMOXLIBRARY library, const char* entry, MOX_HCONTEXT) try {
    const auto ordinal = reinterpret_cast<uintptr_t>(entry);
    if (library == kEngine) return MOX_IS_ORDINAL(entry) ? FindOrdinal(engineOrdinals, ordinal) : FindEngineName(entry);
    void* const object = SharedObjectOf(library);
    if (object == nullptr) return nullptr;
    return MOX_IS_ORDINAL(entry) ? FindOrdinal(OrdinalsOf(object), ordinal) : FindName(object, entry);
} catch (const std::bad_alloc&) {
    return nullptr;
}

void kx::host::entries::MOXIFREELIBRARY(HMOXLIBRARY library, MOX_HCONTEXT) {
    if (void* const object = SharedObjectOf(library)) dlclose(object);
}
