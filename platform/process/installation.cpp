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

/// The path that the loader opened the library holding this code by; empty in a program.
const char* LoadedBy() {
    // Unlike dladdr, this looks for no symbol, and costs next to nothing at load.
    dl_find_object object;
    if (_dl_find_object(reinterpret_cast<void*>(&LoadedBy), &object) != 0 || !object.dlfo_link_map) return "";
    return object.dlfo_link_map->l_name;
}

/// A host may load the library by a relative path and then change its current directory before the library first
/// looks for its back ends. Such a path is made whole as the library loads, into room that needs no allocation; if
/// that fails, it is tried again on first use.
char wholeLoadedBy[PATH_MAX];

[[gnu::constructor]] void MakeLoadedByWhole() {
    const char* const path = LoadedBy();
    // The host's dlopen has not returned yet, and finds errno as it left it.
    const int error = errno;
    if (*path && *path != '/' && !realpath(path, wholeLoadedBy)) *wholeLoadedBy = '\0';
    errno = error;
}

/// The root of the tree that holds the program or library this code is part of.
std::string FindRoot() {
    // A library's folder is read from the path that the loader opened it by, and never from the origin that the loader
    // notes beside it: a loader that had no memory to note the origin leaves a marker in its place, which asking for
    // the origin would follow.
    const char* const path = LoadedBy();
    char folder[PATH_MAX];
    if (*path) {
        if (*path != '/' && !*wholeLoadedBy && !realpath(path, wholeLoadedBy)) return {};
        const std::string library = *path == '/' ? path : wholeLoadedBy;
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
