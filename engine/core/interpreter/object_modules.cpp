/*
 * Finds, creates and frees the block of variables that an object module has for each object, going
 * through the get and put members of the object's class. GetObjectModuleData asks the object for
 * its block and, on getting null, allocates one, initialises it and hands it to the object.
 * FreeObjectModuleData takes the block off the object before releasing its contents. Both hold an
 * InstanceDataAccess across all their member calls. A plain module takes no object and simply
 * yields its own storage.
 */
#include "engine/core/interpreter/object_modules.h"

#include <utility>

#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/core/modules/module.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/values/traversal.h"

namespace kx {
namespace {

/// The two special members through which an object keeps its module's variables. While this lives, the contexts name
/// that module as the current one, which is how a class that serves several modules tells them apart.
class InstanceDataAccess {
public:
    InstanceDataAccess(Context& context, ModuleRecord& module, void* object)
        : context_{context},
          module_{module},
          object_{object},
          announcement_{context.instance()->state<ModuleTable>(), module.handle} {
        // The context may have no thread, as when the variables are freed through the instance's
        // own context, and then only the announcement names the module.
        if (context.thread()) context.thread()->machine.enteringModule = &module;
    }
    InstanceDataAccess(const InstanceDataAccess&) = delete;
    InstanceDataAccess& operator=(const InstanceDataAccess&) = delete;
    ~InstanceDataAccess() {
        if (context_.thread()) context_.thread()->machine.enteringModule = nullptr;
    }

    Error get(void*& data) const {
        const auto routine = reinterpret_cast<MOXGETINSTANCEDATAPROC>(find(SpecialMember::GetInstanceData));
        if (routine == nullptr) return Error::NoGetInstanceData;
        const RuntimeCall call{context_.thread()};
        data = routine(object_, context_.handle());
        // An error that the routine left in the context counts even if it returned a pointer, so
        // callers test the status before they look at the data.
        return TakeContextError(context_);
    }

    bool canPut() const { return find(SpecialMember::PutInstanceData) != nullptr; }

    Error put(void* data) const {
        const RuntimeCall call{context_.thread()};
        reinterpret_cast<MOXPUTINSTANCEDATAPROC>(find(SpecialMember::PutInstanceData))(object_, data,
                                                                                       context_.handle());
        return TakeContextError(context_);
    }

    Error walk(void* data, WalkMode mode) const {
        // One block holds both areas, the variables at its start and their descriptors at
        // descriptorAreaOffset, so a single pointer is enough to walk them.
        void* const descriptors = static_cast<std::byte*>(data) + module_.descriptorAreaOffset();
        return WalkVariables(context_, ScopeOf(module_), module_.variables, data, descriptors, mode);
    }

    Error destroy(void* data) const {
        // The block is freed even if releasing its variables failed; that error is only reported
        // afterwards.
        const Error status = walk(data, WalkMode::Release);
        FreeBlock(data);
        return status;
    }

private:
    MOXPROC find(SpecialMember member) const {
        return GetSpecialRoutine(*context_.instance(), module_.classNumber, member, object_);
    }

    Context& context_;
    ModuleRecord& module_;
    void* object_;
    ModuleTable::Announcement announcement_;
};

}  // namespace

Error CheckModuleObject(const ModuleRecord& module, const void* object) {
    if (module.isObjectModule() == (object != nullptr)) return Error::None;
    return object != nullptr ? Error::ObjectForPlainModule : Error::ObjectModuleNeedsObject;
}

Error GetObjectModuleData(moxThread& thread, ModuleRecord& module, void* object, void*& data) {
    // Set before the checks, so that a plain module is finished two lines further on with its own
    // storage.
    data = module.storage;
    if (const Error status = CheckModuleObject(module, object); Failed(status)) return status;
    if (!module.isObjectModule() || module.storageSize == 0) return Error::None;

    const InstanceDataAccess access{thread, module, object};
    // A block that is already there came from an earlier call and is used as it stands, without
    // being initialised again.
    if (const Error status = access.get(data); Failed(status) || data != nullptr) return status;
    // Asked before allocating, since a block that the object cannot keep would have no owner.
    if (!access.canPut()) return Error::NoPutInstanceData;

    data = thread.heap().allocate(module.storageSize);
    if (data == nullptr) return Error::OutOfMemory;
    if (const Error status = access.walk(data, WalkMode::Initialise); Failed(status)) {
        // The caller's pointer is nulled before the block goes, and the error returned is that of
        // the initialisation, not of the cleanup.
        access.destroy(std::exchange(data, nullptr));
        return status;
    }
    return access.put(data);
}

Error FreeObjectModuleData(Instance& instance, ModuleRecord& module, void* object) {
    if (!module.isObjectModule()) return Error::ObjectForPlainModule;
    if (object == nullptr) return Error::ObjectModuleNeedsObject;
    if (module.storageSize == 0) return Error::None;

    const InstanceDataAccess access{instance.context, module, object};
    void* data = nullptr;
    // Null without an error means that no block was ever made for this object, so there is nothing
    // to free.
    if (const Error status = access.get(data); Failed(status) || data == nullptr) return status;
    if (!access.canPut()) return Error::NoPutInstanceData;
    // The object must let go of the block before it is destroyed, or it would be left pointing at
    // freed memory. If the class refuses, the block stays with the object untouched.
    if (const Error status = access.put(nullptr); Failed(status)) return status;
    return access.destroy(data);
}

}  // namespace kx
