// Binding declarations to Globals, and their values' beginning and end.
// Each value has a heap block of its own: code and hosts keep addresses of Globals while others are added.
#include "engine/core/instance/globals.h"

#include <algorithm>
#include <utility>

#include "engine/core/instance/error_texts.h"
#include "engine/core/instance/instance.h"
#include "engine/core/modules/module.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/values/object_handle.h"
#include "platform/memory/unaligned.h"
#include "platform/text/code_page.h"

namespace kx {
namespace {

// Keeps Globals in a list that modules refer to by index, with a map from upper-cased name to
// index beside it. A declaration is first checked against a Global of the same name, then bound to
// it or given a new entry, whose type is adopted, block allocated and value initialised in that
// order. Releasing undoes this but leaves an empty entry behind, so that the other indexes stay
// true. The types are cleared last, since walking a value needs its descriptor.
constexpr size_t kMaxGlobalBytes = 0xFFFF;

bool IsSingleObject(TypeHandle type) {
    return type.isObject() && !type.isArray();
}

// The declared size counts only for plain values. Descriptor slots and object slots have fixed
// sizes, whatever the declaration says.
uint16_t ValueSize(const GlobalVarEntry& declaration) {
    if (UsesDescriptorSlot(declaration.type)) return kDescriptorSlotSize;
    return declaration.type.isObject() ? sizeof(ObjectSlot) : declaration.size;
}

/// The variable as the traversal must see it to do `mode`, whatever the declaration's flags were.
VarEntry ForWalk(const VarEntry& variable, WalkMode mode) {
    // The offset is 0 because the value starts its own block; the declaration's offset serves only
    // to find a constant's bytes in the module.
    return {variable.type, 0, static_cast<uint16_t>(variable.flags | static_cast<uint16_t>(mode))};
}

}  // namespace

const GlobalVariable* GlobalStore::find(std::string_view name) const {
    const auto found = indexes_.find(platform::UpperCased(name));
    return found == indexes_.end() ? nullptr : &variables_[found->second];
}

Error GlobalStore::CheckGlobalDecl(const GlobalVarEntry& declaration, const ModuleRecord* module) const {
    if (const GlobalVariable* existing = find(declaration.name)) {
        // A signature has only one byte for a class, so that two classes may well share it.
        const TypeHandle type = module ? module->mapType(declaration.type) : declaration.type;
        // The declared type is mapped first, as the kept one was when adopted, so that the two
        // class numbers can be compared.
        if (existing->signature != declaration.signature || (IsSingleObject(type) && existing->type != type)) {
            return FormatInstanceError(owner_, Error::GlobalTypeMismatch, {declaration.name}, platform::kNameEncoding);
        }
    }
    return module ? types_.check(*module, declaration.type) : Error::None;
}

// An existing name is bound without comparing types, so CheckGlobalDecl must have passed before.
Error GlobalStore::CreateOrBindGlobal(const GlobalVarEntry& declaration, const ModuleRecord* module, uint16_t& index) {
    std::string key = platform::UpperCased(declaration.name);
    if (const auto found = indexes_.find(key); found != indexes_.end()) {
        index = found->second;
        return Error::None;
    }

    GlobalVariable variable{declaration};
    variable.size = ValueSize(declaration);
    // The limit is on the sum of all values: with 65530 bytes in use, a value of 4 fits (65534),
    // but a further 4 would make 65538 and is refused. The second test keeps the new index within
    // 16 bits.
    if (bytesUsed_ + variable.size > kMaxGlobalBytes || variables_.size() > UINT16_MAX) return Error::OutOfMemory;
    if (const Error error = module ? types_.adopt(*module, variable.type) : Error::None; Failed(error)) return error;
    // Even a value of size 0 gets a block, as a null address marks an entry that has been
    // released.
    HeapBlock<void> block{owner_.heap.allocate(std::max<size_t>(variable.size, 1))};
    if (!block) return Error::OutOfMemory;

    index = static_cast<uint16_t>(variables_.size());
    GlobalVariable& entered = variables_.emplace_back(std::move(variable));
    indexes_.emplace(std::move(key), index);
    entered.address = static_cast<uint8_t*>(block.release());
    bytesUsed_ += entered.size;
    // The class is counted before the value is initialised, so that the release after a failure
    // has a use to give back.
    if (IsSingleObject(entered.type)) ClassUseAdd(owner_, entered.type.number);

    const Error error = initialise(entered, module);
    if (Failed(error)) release(entered);
    return error;
}

Error GlobalStore::initialise(const GlobalVariable& variable, const ModuleRecord* module) {
    if (IsSingleObject(variable.type)) {
        const uint16_t autoCreate = variable.type.is(TypeCode::NewObject) ? ObjectSlot::kAutoCreate : 0;
        // The slot starts without an object and keeps the class number. For a New declaration the
        // auto-create bit is set beside that number.
        Store<ObjectSlot>(variable.address, ObjectSlot{0, static_cast<uint16_t>(variable.type.number | autoCreate)});
        return Error::None;
    }
    if (!module) return Error::None;
    if (variable.has(storage_flag::kConstant)) {
        std::copy_n(module->constants.data() + variable.offset, variable.size, variable.address);
        return Error::None;
    }
    const VarEntry entry = ForWalk(variable, WalkMode::Initialise);
    return WalkVariable(owner_.context, typeScope(), entry, variable.address, WalkMode::Initialise);
}

Error GlobalStore::release(GlobalVariable& variable) {
    // An entry released earlier has no address, so freeing it again does nothing; freeAll() relies
    // on this after single Globals were freed.
    if (!variable.address) return Error::None;
    // Gone before its value is: releasing an object calls the host, which may ask for this very Global.
    const GlobalVariable old = std::exchange(variable, {});
    variable.name = "_" + std::string(old.name.size() - 1, ' ');
    indexes_.erase(platform::UpperCased(old.name));
    bytesUsed_ -= old.size;

    const VarEntry entry = ForWalk(old, WalkMode::Release);
    const Error error = WalkVariable(owner_.context, typeScope(), entry, old.address, WalkMode::Release);
    if (IsSingleObject(old.type)) ClassUseRelease(owner_, old.type.number);
    // The block goes last, since the walk above still reads the value in it. It is freed even when
    // that walk fails.
    FreeBlock(old.address);
    return error;
}

Error GlobalStore::free(std::string_view name) {
    const auto found = indexes_.find(platform::UpperCased(name));
    return found == indexes_.end() ? Error::UnknownGlobal : release(variables_[found->second]);
}

Error GlobalStore::freeAll() {
    Error first = Error::None;
    // The size is read again each time round, so a Global that the host adds during a release is
    // released too. A failure doesn't stop the loop; the first one is returned.
    for (size_t index = 0; index < variables_.size(); ++index) {
        const Error error = release(variables_[index]);
        if (!Failed(first)) first = error;
    }
    variables_.clear();
    types_.clear();
    return first;
}

Error BindModuleGlobals(Instance& instance, ModuleRecord& module) {
    if (module.globals.empty()) return Error::None;
    GlobalStore& store = instance.state<GlobalStore>();
    // All declarations are checked before one is bound, so a type conflict in the last leaves no
    // new Globals from the first ones.
    for (const GlobalVarEntry& declaration : module.globals) {
        if (const Error error = store.CheckGlobalDecl(declaration, &module); Failed(error)) return error;
    }
    module.boundGlobals.clear();
    for (const GlobalVarEntry& declaration : module.globals) {
        uint16_t index = 0;
        if (const Error error = store.CreateOrBindGlobal(declaration, &module, index); Failed(error)) return error;
        // The address can be kept beside the index because the value's block doesn't move when the
        // list grows.
        module.boundGlobals.push_back({index, store.variables()[index].address});
    }
    return Error::None;
}

Error ReleaseGlobalsAtEnd(Instance& instance) {
    // An error that was left on the context must not be taken for one that a release has posted.
    instance.context.raisePendingError();
    // Only an existing store is looked up, so an instance that never had Globals doesn't get one
    // made at its end.
    GlobalStore* store = instance.findState<GlobalStore>();
    return store ? store->freeAll() : Error::None;
}

}  // namespace kx
