/*
 * Gets objects from the server of a class, trying the factory in its shared library before its
 * program. The factory is looked up anew for each request, and Ask turns its answer into either an
 * object with S_OK or a failure code. A search goes on to the program on MK_E_UNAVAILABLE alone,
 * while a creation is final once a factory was found.
 */
#include "engine/automation/ole/class_servers.h"

#include <dlfcn.h>

#include "engine/automation/ole/remote_object.h"

namespace kx::automation {
namespace {

// The values are ORed into the mode of dlopen; with RTLD_NOLOAD it gives null for a library that
// is not loaded yet.
enum class Loading { IfNeedBe = 0, Never = RTLD_NOLOAD };

/// The library stays loaded for good, since there is no telling when its last object has gone.
const ClassFactory* FactoryOf(const InstalledClass& installed, Loading loading) {
    if (installed.library.empty()) return nullptr;
    void* const library = dlopen(installed.library.c_str(), RTLD_NOW | RTLD_NODELETE | static_cast<int>(loading));
    if (library == nullptr) return nullptr;
    const auto entry = reinterpret_cast<decltype(&KxGetClassFactory)>(dlsym(library, "KxGetClassFactory"));
    // This gives back only the count that dlopen took. RTLD_NODELETE keeps the code mapped, so
    // entry can still be called.
    dlclose(library);
    return entry ? entry(&installed.id) : nullptr;
}

// A missing function counts as MK_E_UNAVAILABLE, and so does a success without an object. Other
// failures leave the object untouched.
template <class Function, class... Arguments>
HRESULT Ask(Function* function, Reference<IUnknown>& object, Arguments... arguments) {
    IUnknown* given = nullptr;
    const HRESULT outcome = function ? Masked(function(arguments..., &given)) : MK_E_UNAVAILABLE;
    if (outcome < 0) return outcome;
    object = Reference<IUnknown>::adopt(given);
    return given ? S_OK : MK_E_UNAVAILABLE;
}

}  // namespace

HRESULT CreateInstance(const InstalledClass& installed, Reference<IUnknown>& object) {
    if (const ClassFactory* factory = FactoryOf(installed, Loading::IfNeedBe)) {
        return Ask(factory->createInstance, object);
    }
    return CreateRemoteObject(installed, object);
}

HRESULT FindActiveObject(const InstalledClass& installed, Reference<IUnknown>& object) {
    const ClassFactory* const factory = FactoryOf(installed, Loading::Never);
    const HRESULT outcome = factory ? Ask(factory->getActiveObject, object) : MK_E_UNAVAILABLE;
    return outcome == MK_E_UNAVAILABLE ? FindRemoteActiveObject(installed, object) : outcome;
}

HRESULT FindDocument(const InstalledClass& installed, const std::string& path, Reference<IUnknown>& object) {
    const ClassFactory* const factory = FactoryOf(installed, Loading::Never);
    const HRESULT outcome = factory ? Ask(factory->getDocument, object, path.c_str()) : MK_E_UNAVAILABLE;
    return outcome == MK_E_UNAVAILABLE ? FindRemoteDocument(installed, path, object) : outcome;
}

}  // namespace kx::automation
