// The library's one static object, and the upper layers that its entry hands it.
#include "engine/core/instance/library.h"

#include <kx/instance.h>

#include <algorithm>

#include "engine/core/instance/services.h"

namespace kx {
namespace {

constexpr int16_t kEngineVersion = 833;

class NoServices final : public Services {};

constinit NoServices noServices;
constinit Services* upperLayers = &noServices;

}  // namespace

moxDllInst& Library() {
    // Never destroyed: a host may end its instances from a static destructor of its own.
    static moxDllInst& library = *new moxDllInst;
    return library;
}

Services& UpperLayers() {
    return *upperLayers;
}

void InitDllInstance(Services& services) {
    upperLayers = &services;
    Library().multiByteText = !EngineText(TextId::MultiByteSwitch).empty();
    services.startLibrary();
}

bool IsLiveInstance(const Instance* instance) {
    const std::vector<Instance*>& live = Library().liveInstances;
    return std::find(live.begin(), live.end(), instance) != live.end();
}

}  // namespace kx

int16_t MOXVERSION() noexcept {
    return kx::kEngineVersion;
}
