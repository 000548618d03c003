#include "platform/process/installation.h"

#include <dlfcn.h>
#include <link.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

namespace kx::platform {

namespace {

/// Where programs and libraries lie below the root, as the build was told to install them: "bin", and "lib" or a
/// distribution's "lib/<multiarch>". The build tree has the same shape.
constexpr std::string_view kProgramFolder = KX_PROGRAM_FOLDER;
constexpr std::string_view kLibraryFolder = KX_LIBRARY_FOLDER;

/// The way up from a folder below the root to the root: "../" for each of its names.
std::string UpFrom(std::string_view folder) {
    std::string way = "../";
    for (char character : folder) {
        if (character == '/') way += "../";
    }
    return way;
}

/// The root of the tree that holds the program or library this code is part of.
std::string FindRoot() {
    Dl_info information;
    link_map* image = nullptr;
    dladdr1(reinterpret_cast<void*>(&FindRoot), &information, reinterpret_cast<void**>(&image), RTLD_DL_LINKMAP);

    // A library's folder is read from the path that the loader opened it by, and never from the origin that the loader
    // notes beside it: a loader that had no memory to note the origin leaves a marker in its place, which asking for
    // the origin would follow. The path is absolute unless a host loaded the library by a relative one, which is then
    // taken from the current directory.
    char folder[PATH_MAX];
    if (image && *image->l_name) {
        if (*image->l_name != '/' && !realpath(image->l_name, folder)) return {};
        const std::string library = *image->l_name == '/' ? image->l_name : folder;
        return library.substr(0, library.rfind('/') + 1).append(UpFrom(kLibraryFolder));
    }
    if (!realpath("/proc/self/exe", folder)) return {};
    const std::string program = folder;
    return program.substr(0, program.rfind('/') + 1).append(UpFrom(kProgramFolder));
}

/// Whether the dlopen that has just failed ran out of memory, rather than finding a library missing or unusable. A
/// refused allocation or mapping leaves ENOMEM, though the message may speak of something else, such as a missing
/// file when the memory to look for it was refused; the message's own code says so at other times.
bool LackedMemory(int error) {
    if (error == ENOMEM) return true;
    errno = 0;
    dlerror();
    return errno == ENOMEM;
}

}  // namespace

std::string InstalledPath(std::string_view relative) {
    static const std::string root = FindRoot();
    return std::string{root}.append(relative);
}

std::string ProgramPath(std::string_view name) {
    return InstalledPath(kProgramFolder).append("/").append(name);
}

void* LoadBackEnd(std::string_view name, const char* symbol) {
    const std::string path = InstalledPath(kLibraryFolder).append("/kx/").append(name).append(".so");
    errno = 0;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library && LackedMemory(errno)) throw std::bad_alloc{};
    return library ? dlsym(library, symbol) : nullptr;
}

}  // namespace kx::platform
