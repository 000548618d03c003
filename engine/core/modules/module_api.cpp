// The exports that load, run, unload and find modules.
#include <kx/modules.h>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/instance/thread_run.h"
#include "engine/core/modules/loader.h"
#include "engine/core/values/text_routines.h"

/// It lies in the instance's heap, so that one the host forgets goes with the instance.
struct _TAGHMOXMODULEENUM {
    const kx::ModuleTable* table;
    size_t nextSlot;
};

static_assert(sizeof(ModuleInfo) == 47);

namespace kx {
namespace {

Error LoadForHost(Instance& instance, const char* path, ModuleHandle& handle) {
    const PathParts parts = SplitModulePath(path);
    if (parts.faults != 0) return ToError(parts.faults);
    if (const Error error = LoadModuleByName(instance, path, parts.name, handle); Failed(error)) return error;
    instance.state<ModuleTable>().find(handle)->loadedByHost = true;
    return Error::None;
}

Error RunMain(moxThread& thread, ModuleRecord& module, const char* commandLine, void* object) {
    if (module.isObjectModule() && object == nullptr) return Error::ObjectModuleNeedsObject;
    if (!module.isObjectModule() && object != nullptr) return Error::ObjectForPlainModule;
    const std::optional<uint16_t> main = module.findProcedure("MAIN");
    if (!main) return Error::ProcedureNotFound;
    const ModuleLock lock{module};
    return StartMain(thread, module, *main, commandLine != nullptr ? commandLine : "", object);
}

Error RunModule(HMOXTHREAD threadHandle, const char* path, const char* commandLine, void* object) {
    moxThread* thread = moxThread::fromHandle(threadHandle);
    if (thread == nullptr) return Error::NotAThread;
    if (thread->state != ThreadState::Idle) return Error::ThreadNotIdle;
    Instance& instance = thread->owner();
    ModuleHandle handle = kNoModule;
    if (const Error error = LoadForHost(instance, path, handle); Failed(error)) return error;

    // The host's listeners have run since we looked, and they may have killed the thread or started it.
    thread = moxThread::fromHandle(threadHandle);
    if (thread == nullptr || thread->state != ThreadState::Idle) {
        UnloadModule(instance, handle);
        return thread == nullptr ? Error::NotAThread : Error::ThreadNotIdle;
    }

    const Error status = RunMain(*thread, *instance.state<ModuleTable>().find(handle), commandLine, object);
    thread = moxThread::fromHandle(threadHandle);
    if (thread != nullptr && thread->state != ThreadState::Idle) {
        thread->keptModule = handle;
    } else {
        UnloadModule(instance, handle);
    }
    return status;
}

}  // namespace
}  // namespace kx

using namespace kx;

MOXSTATUS kx::host::entries::MOXLOAD(HMOX instance, const char* path, HMOXMODULE* module) {
    return ExportOnInstance(instance, [&](Instance& owner) {
        return module != nullptr ? LoadForHost(owner, path, *module) : Error::InvalidProcedureCall;
    });
}

MOXSTATUS kx::host::entries::MOXRUN(HMOXTHREAD thread, const char* path, const char* commandLine) {
    return ::MOXRUNOBJECT(thread, path, commandLine, nullptr);
}

MOXSTATUS kx::host::entries::MOXRUNOBJECT(HMOXTHREAD thread, const char* path, const char* commandLine, void* object) {
    return ExportStatus([&] { return RunModule(thread, path, commandLine, object); });
}

MOXSTATUS kx::host::entries::MOXUNLOAD(HMOX instance, HMOXMODULE module) {
    return ExportOnInstance(instance, [&](Instance& owner) { return UnloadModule(owner, module); });
}

MOXSTATUS kx::host::entries::MOXUNLOADBYNAME(HMOX instance, const char* path) {
    return ExportOnInstance(instance, [&](Instance& owner) {
        const PathParts parts = SplitModulePath(path);
        if (parts.faults != 0) return ToError(parts.faults);
        const ModuleRecord* found = owner.state<ModuleTable>().findByName(parts.name);
        return found != nullptr ? UnloadModule(owner, found->handle) : Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXFINDMODULE(HMOX instance, const char* name, HMOXMODULE* module) {
    return ExportOnInstance(instance, [&](Instance& owner) {
        const ModuleRecord* found = name != nullptr ? owner.state<ModuleTable>().findByName(name) : nullptr;
        if (found == nullptr) return Error::ModuleNotFound;
        if (module != nullptr) *module = found->handle;
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXGETMODULENAME(HMOX instance, HMOXMODULE module, char* name) {
    return ExportOnInstance(instance, [&](Instance& owner) {
        const ModuleRecord* found = owner.state<ModuleTable>().find(module);
        if (found == nullptr) return Error::ModuleNotFound;
        CopyTextBounded(name, MOX_NAME_SIZE, found->name, platform::kHostEncoding);
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXBEGINENUMMODULE(HMOX instance, HMOXMODULEENUM* cursor) {
    return ExportOnInstance(instance, [&](Instance& owner) {
        if (cursor == nullptr) return Error::InvalidProcedureCall;
        const ModuleTable& table = owner.state<ModuleTable>();
        void* block = owner.heap.allocate(sizeof(_TAGHMOXMODULEENUM));
        if (block == nullptr) return Error::OutOfMemory;
        *cursor = new (block) _TAGHMOXMODULEENUM{&table, 0};
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXGETNEXTMODULE(HMOXMODULEENUM cursor, ModuleInfo* info, int16_t size) {
    if (size != sizeof(ModuleInfo)) return ToStatus(Error::BadModuleInfoSize);
    if (cursor == nullptr || info == nullptr) return ToStatus(Error::InvalidProcedureCall);
    while (cursor->nextSlot < ModuleTable::kCapacity) {
        const ModuleRecord* module = cursor->table->atSlot(cursor->nextSlot++);
        if (module == nullptr) continue;
        *info = {.module = module->handle, .unbound = module->storageSize != 0 && module->storage == nullptr};
        CopyTextBounded(info->name, sizeof info->name, module->name, platform::kHostEncoding);
        return ToStatus(Error::None);
    }
    return ToStatus(Error::EndOfEnumeration);
}

MOXSTATUS kx::host::entries::MOXENDENUMMODULE(HMOXMODULEENUM cursor) {
    FreeBlock(cursor);
    return ToStatus(Error::None);
}
