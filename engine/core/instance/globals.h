// The Global variables of an instance, shared by its modules and its host: `instance.state<GlobalStore>()`.
// A Global keeps its index and its address until the host frees it, however many more are added.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/instance/global_types.h"
#include "engine/core/modules/module_format.h"
#include "engine/core/values/errors.h"

namespace kx {

class Instance;
struct ModuleRecord;

/// The number word of its type is one of the instance's classes, or an index into GlobalStore::typeScope().
struct GlobalVariable : GlobalVarEntry {
    uint8_t* address = nullptr;  ///< In low memory; null once the Global has been freed.
};

class GlobalStore {
public:
    explicit GlobalStore(Instance& owner) : owner_(owner), types_(owner) {}

    /// In the order of creation; those that were freed keep their places, without an address.
    const std::deque<GlobalVariable>& variables() const { return variables_; }
    const GlobalVariable* find(std::string_view name) const;
    /// What the types of the variables refer to. It lasts until the next module is bound.
    TypeScope typeScope() const { return types_.scope(); }

    /// Whether a declaration of `module`, or with null one of the host's, agrees with what the store holds.
    Error CheckGlobalDecl(const GlobalVarEntry& declaration, const ModuleRecord* module) const;
    /// The index of the Global of that name, which is created and set up if there is none.
    Error CreateOrBindGlobal(const GlobalVarEntry& declaration, const ModuleRecord* module, uint16_t& index);

    // These give the first error that a class posted; the variables are gone all the same.
    Error free(std::string_view name);
    Error freeAll();

private:
    Error initialise(const GlobalVariable& variable, const ModuleRecord* module);
    Error release(GlobalVariable& variable);

    Instance& owner_;
    std::deque<GlobalVariable> variables_;
    std::unordered_map<std::string, uint16_t> indexes_;  ///< By upper-case name.
    GlobalTypes types_;
    size_t bytesUsed_ = 0;
};

/// Checks every Global declaration of `module` against the store, then creates those that are new and fills
/// `module.boundGlobals`. A mismatch (904, 905) or a missing library (48) also becomes the instance's last error.
Error BindModuleGlobals(Instance& instance, ModuleRecord& module);

/// At the end of the instance: releases what the Globals hold.
Error ReleaseGlobalsAtEnd(Instance& instance);

}  // namespace kx
