// What belongs to the library as a whole and not to one instance, and which instance is the current one.
#pragma once

#include <vector>

namespace kx {

class Instance;
class Services;

struct moxDllInst {
    /// The text-selection mode in which a dialog's text box does not select its text on getting the focus.
    static constexpr int kKeepSelection = 2;

    int textSelectionMode = 4;
    /// The string table says that a character may take several bytes.
    bool multiByteText = false;

    /// The instance last created or entered; null once that one is terminated.
    Instance* currentInstance = nullptr;
    std::vector<Instance*> liveInstances;
};

moxDllInst& Library();

/// Starts the library with the layers above the core, which must outlive it. It may be called again.
void InitDllInstance(Services& services);

/// Starts the library again if its start-up failed for want of memory, and throws as that did if it fails again.
void EnsureLibraryStarted();

/// Whether `instance` has been created and not yet terminated. It is not dereferenced.
bool IsLiveInstance(const Instance* instance);

inline Instance* CurrentInstance() {
    return Library().currentInstance;
}

inline void SetCurrentInstance(Instance* instance) {
    Library().currentInstance = instance;
}

/// Makes an instance the current one for the hooks and callbacks called meanwhile.
class CurrentInstanceScope {
public:
    explicit CurrentInstanceScope(Instance& instance) : previous_(CurrentInstance()) { SetCurrentInstance(&instance); }
    CurrentInstanceScope(const CurrentInstanceScope&) = delete;
    CurrentInstanceScope& operator=(const CurrentInstanceScope&) = delete;
    ~CurrentInstanceScope() { SetCurrentInstance(IsLiveInstance(previous_) ? previous_ : nullptr); }

private:
    Instance* previous_;
};

}  // namespace kx
