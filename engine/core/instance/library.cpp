// The library's one static object, and the upper layers that its entry hands it.
#include "engine/core/instance/library.h"

#include <kx/instance.h>

#include <algorithm>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/services.h"

namespace kx {
namespace {

constexpr int16_t kEngineVersion = 833;

class NoServices final : public Services {};

constinit NoServices noServices;
constinit Services* upperLayers = &noServices;
constinit bool isStarted = false;

/// Never destroyed: a host may end its instances from a static destructor of its own. It is made before any code runs,
/// so that no use of it can fail for want of memory.
union LibraryRecord {
    constexpr LibraryRecord() : library{} {}
    ~LibraryRecord() {}

    moxDllInst library;
};

constinit LibraryRecord record;

}  // namespace

moxDllInst& Library() {
    return record.library;
}

Services& UpperLayers() {
    return *upperLayers;
}

void InitDllInstance(Services& services) {
    upperLayers = &services;
    Library().multiByteText = !EngineText(TextId::MultiByteSwitch).empty();
    services.startLibrary();
    isStarted = true;
}

void EnsureLibraryStarted() {
    if (!isStarted) InitDllInstance(*upperLayers);
}

bool IsLiveInstance(const Instance* instance) {
    const std::vector<Instance*>& live = Library().liveInstances;
    return std::find(live.begin(), live.end(), instance) != live.end();
}

}  // namespace kx

int16_t kx::host::entries::MOXVERSION() {
    return kx::kEngineVersion;
}
