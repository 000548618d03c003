#include "platform/process/installation.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdlib>

namespace kx::platform {

namespace {

/// The folder above the one that holds the program or library this code is part of.
std::string FindRoot() {
    Dl_info information;
    link_map* image = nullptr;
    dladdr1(reinterpret_cast<void*>(&FindRoot), &information, reinterpret_cast<void**>(&image), RTLD_DL_LINKMAP);

    // The loader noted a library's folder when it loaded it, so a later change of directory does no harm.
    char folder[PATH_MAX];
    if (image && *image->l_name && dlinfo(image, RTLD_DI_ORIGIN, folder) == 0) return std::string{folder} + "/../";
    if (!realpath("/proc/self/exe", folder)) return {};
    const std::string program = folder;
    return program.substr(0, program.rfind('/')) + "/../";
}

}  // namespace

std::string InstalledPath(std::string_view relative) {
    static const std::string root = FindRoot();
    return std::string{root}.append(relative);
}

void* LoadBackEnd(std::string_view name, const char* symbol) {
    void* library = dlopen(InstalledPath("lib/kx/").append(name).append(".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return library ? dlsym(library, symbol) : nullptr;
}

}  // namespace kx::platform
