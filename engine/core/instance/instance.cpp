// An instance's beginning and end. It is taken down from the top: runs, modules and Globals may all call the host's
// classes and libraries while they go, so the names and hooks go last.
#include "engine/core/instance/instance.h"

#include <memory>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/error_texts.h"
#include "engine/core/instance/globals.h"
#include "engine/core/instance/library.h"
#include "engine/core/instance/services.h"
#include "engine/core/instance/thread_list.h"
#include "engine/core/modules/loader.h"
#include "engine/core/symbols/builtin_catalogue.h"
#include "engine/core/symbols/name_resolution.h"
#include "platform/messages/pump.h"

namespace kx {
namespace {

constexpr int kReservedValues = 6;
// Both client data exports go through this index, so they always reach the same slot.
constexpr int kClientDataIndex = -2;

Error SetUpFeatures(Instance& instance) {
    Services& services = UpperLayers();
    // A switch is on when its text is empty, so any text at all, even "0", leaves the feature out.
    const auto isOn = [&](TextId switchText) { return instance.texts.load(switchText).empty(); };

    Error error = services.setUpAutomation(instance);
    if (!Failed(error) && isOn(TextId::ClipboardSwitch)) error = services.setUpClipboard(instance);
    if (!Failed(error) && isOn(TextId::DdeSwitch)) error = services.setUpDde(instance);
    // An instance without SQL is still of use.
    if (!Failed(error) && isOn(TextId::OdbcSwitch)) services.setUpSql(instance);
    // Each step runs only if those before it succeeded. The result of SQL is dropped, so `error`
    // still holds that of the last required step here.
    return Failed(error) ? error : services.setUpCallBackClass(instance);
}

Error InitInstanceRecord(Instance& instance, intptr_t ownerWindow, int valueCount) {
    if (const Error error = instance.Resize(valueCount, kReservedValues); Failed(error)) return error;
    instance.ownerWindow = ownerWindow;
    LoadBuiltinCatalogue(instance);
    UpperLayers().installLibraryHooks(instance);
    return SetUpFeatures(instance);
}

// Both flags are read again after each wait: the loop ends only when something handled meanwhile
// clears sendingKeys or sets haltRequested.
void FinishSendingKeys(const Instance& instance) {
    while (instance.control.sendingKeys && !instance.control.haltRequested) platform::WaitForMessages();
}

/// Everything that can refuse to end, or needs the instance whole while it does.
Error EndScripts(Instance& instance) {
    // The two refusals, here and from StopThreads, come before files, modules and Globals are
    // touched, so a host that gets one still has them and can call MOXTERMINATE again. A failure
    // of ReleaseGlobalsAtEnd comes later, when threads and modules have already been taken down.
    if (instance.compile) return Error::ThreadIsRunning;
    FinishSendingKeys(instance);
    if (const Error error = StopThreads(instance); Failed(error)) return error;
    UpperLayers().closeAllFiles(instance);
    DestroyThreads(instance);
    FreeAllModules(instance);
    return ReleaseGlobalsAtEnd(instance);
}

}  // namespace

InstanceContext::InstanceContext(Instance& instance)
    : MOXCONTEXT({.instance = &instance, .heap = &instance.heap, .sink = this}) {}

std::optional<uint32_t> InstanceContext::currentModule() {
    // findState rather than state, so that asking does not create a module table.
    const ModuleTable* modules = instance()->findState<ModuleTable>();
    if (!modules || modules->announced == kNoModule) return std::nullopt;
    return modules->announced;
}

void InstanceContext::raisePendingError() {
    // The error is copied into the instance's last error before the reset, which runs even when
    // nothing is pending.
    if (hasPendingError()) SetInstanceLastError(*instance(), pending.code, pending.text);
    ResetContextError(*this);
}

Instance::Instance() {
    Library().liveInstances.push_back(this);
}

Instance::~Instance() {
    {
        // The inner block ends this scope while the instance is still in liveInstances. If it was
        // current before, the scope therefore puts it back, and the last line of the destructor
        // clears it; another live instance that was current stays so.
        const CurrentInstanceScope current{*this};
        // Only an instance whose creation failed still has any.
        ReleaseGlobalsAtEnd(*this);
        ReleaseSymbolValues(*this);
        UpperLayers().shutDown(*this);
        // Names outlast shutDown, which may still use the classes. The resource library must be
        // freed explicitly, through the instance's hooks, because InstanceTexts has no destructor
        // that does it.
        names.clear();
        texts.freeResourceFile();
        states_.clear();
    }
    std::erase(Library().liveInstances, this);
    if (CurrentInstance() == this) SetCurrentInstance(nullptr);
}

}  // namespace kx

using namespace kx;

MOXSTATUS kx::host::entries::MOXINITIATEEX(HMOX* handle, intptr_t ownerWindow, int16_t valueCount) {
    return ExportStatus([&] {
        if (!handle) return Error::InvalidProcedureCall;
        *handle = nullptr;
        EnsureLibraryStarted();
        // Until release() the unique_ptr owns the instance, so a failed set-up destroys it and the
        // host's handle stays null. It becomes current only once it is complete.
        auto instance = std::make_unique<Instance>();
        if (const Error error = InitInstanceRecord(*instance, ownerWindow, valueCount); Failed(error)) return error;
        SetCurrentInstance(instance.get());
        *handle = instance.release();
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXINITIATE(HMOX* handle, intptr_t ownerWindow) {
    return ::MOXINITIATEEX(handle, ownerWindow, 0);
}

MOXSTATUS kx::host::entries::MOXTERMINATE(HMOX handle) {
    return ExportStatus([&] {
        Instance* instance = Instance::fromHandle(handle);
        // The handle is looked up by address before anything is read through it. Null, or a handle
        // that was already terminated, is not in the list and gives InvalidProcedureCall.
        if (!IsLiveInstance(instance)) return Error::InvalidProcedureCall;
        const CurrentInstanceScope current{*instance};
        const Error error = EndScripts(*instance);
        // After the delete, the scope's destructor finds the address gone from the live list and
        // sets null if this instance was the current one before.
        if (!Failed(error)) delete instance;
        return error;
    });
}

MOXSTATUS kx::host::entries::MOXRESET(HMOX handle) {
    // Only file channels are closed; threads, modules and Globals stay.
    return ExportOnInstance(handle, [](Instance& instance) { UpperLayers().closeAllFiles(instance); });
}

MOXSTATUS kx::host::entries::MOXGETCURRENTINSTANCE(HMOX* handle) {
    if (!handle) return ToStatus(Error::InvalidProcedureCall);
    // With no current instance this succeeds and gives a null handle.
    return ExportStatus([&] { *handle = CurrentInstance(); });
}

intptr_t kx::host::entries::MOXGETOWNERWND(HMOX handle) {
    return handle ? Instance::fromHandle(handle)->ownerWindow : 0;
}

uint32_t kx::host::entries::MOXGETINSTANCEFLAGS(HMOX handle) {
    return handle ? Instance::fromHandle(handle)->flags : 0;
}

MOXSTATUS kx::host::entries::MOXSETINSTANCEFLAGS(HMOX handle, uint32_t flags) {
    // The whole set is replaced. To change one flag, start from what MOXGETINSTANCEFLAGS gives.
    return ExportOnInstance(handle, [&](Instance& instance) { instance.flags = flags; });
}

MOXSTATUS kx::host::entries::MOXGETCLIENTINSTANCEDATA(HMOX handle, intptr_t* data) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        return data ? instance.Get(kClientDataIndex, *data) : Error::InvalidProcedureCall;
    });
}

MOXSTATUS kx::host::entries::MOXSETCLIENTINSTANCEDATA(HMOX handle, intptr_t data) {
    return ExportOnInstance(handle, [&](Instance& instance) { return instance.Set(kClientDataIndex, data); });
}

HMOXHEAP kx::host::entries::MOXGETINSTANCEHEAP(HMOX handle) {
    // The heap is a member of the instance, so the pointer is good only until MOXTERMINATE
    // succeeds.
    return handle ? &Instance::fromHandle(handle)->heap : nullptr;
}
