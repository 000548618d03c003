// Starts the library when it is loaded, and gives the core the layers above it.

#include <kx/dde.h>

#include <exception>

#include "engine/automation/calls/library_hooks.h"
#include "engine/automation/calls/marshaller.h"
#include "engine/automation/ole/ole_classes.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/host/engine_ordinals.h"
#include "engine/host/stream_hooks.h"
#include "engine/runtime/dialogs/dialog_description.h"
#include "engine/runtime/runtime_services.h"
#include "engine/runtime/system/clipboard_object.h"
#include "engine/runtime/system/send_keys.h"

namespace kx::host {
namespace {

class EngineServices final : public runtime::RuntimeServices {
public:
    Error setUpClipboard(Instance& instance) override { return runtime::RegisterClipboardObject(instance); }
    Error setUpSql(Instance& instance) override {
        SQLINIT(&instance);
        return Error::None;
    }
    Error setUpCallBackClass(Instance& instance) override { return ToError(MOXIREGISTERCALLBACK(&instance)); }
    Error setUpAutomation(Instance& instance) override { return automation::InitOleAutomation(instance); }
    Error setUpDde(Instance& instance) override { return ToError(MOXDDE(&instance)); }
    void installLibraryHooks(Instance& instance) override { automation::InstallLibraryHooks(instance); }

    void invoke(const InvokeRecord& record, std::unique_ptr<CallSite>& site) override {
        automation::Invoke(record, site);
    }

    Error readRefusedModuleAgain(Instance& instance, const std::function<Error()>& read) override {
        return ReadRefusedModuleAgain(&instance, read);
    }

    void freeDialogDescription(uint32_t handle) override { runtime::FreeDialogDescription(handle); }

    void shutDown(Instance& instance) override {
        automation::OleShutdown(instance);
        runtime::StopSendingKeys(instance);
        runtime::HandOverClipboard(instance);
    }
};

constinit EngineServices services;

/// Early, so that a program that links the engine statically may use it from its own static constructors.
/// No exception may leave it for the loader: a start-up that runs out of memory is tried again by the first instance.
[[gnu::constructor(200)]] void LibMain() {
    // A library loaded by dlopen gets its thread-local data when it first touches it, and the loader ends the process
    // if it cannot allocate it then. The C++ runtime keeps its exception state there, so it is touched now, while the
    // library loads, and not at the first error, which may come when memory is short.
    [[maybe_unused]] const volatile int touched = std::uncaught_exceptions();
    automation::SetEngineOrdinals(EngineOrdinals());
    try {
        InitDllInstance(services);
    } catch (...) {
    }
}

}  // namespace
}  // namespace kx::host

int16_t kx::host::entries::WEP() {
    return 1;
}
