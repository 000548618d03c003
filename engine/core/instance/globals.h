// The Global variables of an instance, shared by its modules and its host: `instance.state<GlobalStore>()`.
// A Global keeps its index and its address until the host frees it, however many more are added.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/modules/module_format.h"
#include "engine/core/values/errors.h"

namespace kx {

class Instance;
struct ModuleRecord;

/// The number word of its type is one of the instance's classes, or an index into GlobalStore::types().
struct GlobalVariable : GlobalVarEntry {
    uint8_t* address = nullptr;  ///< In low memory; null once the Global has been freed.
    bool markedByHost = false;
};

class GlobalStore {
public:
    explicit GlobalStore(Instance& owner) : owner_(owner) {}

    /// In the order of creation; those that were freed keep their places, without an address.
    const std::deque<GlobalVariable>& variables() const { return variables_; }
    const GlobalVariable* find(std::string_view name) const;
    /// The store's own copies of the types its variables have, so that they outlive the modules they came from.
    const std::vector<TypeDescriptor>& types() const { return types_; }

private:
    Instance& owner_;
    std::deque<GlobalVariable> variables_;
    std::vector<TypeDescriptor> types_;
};

/// Checks every Global declaration of `module` against the store, then creates those that are new and fills
/// `module.boundGlobals`. A mismatch (904, 905) or a missing library (48) also becomes the instance's last error.
Error BindModuleGlobals(Instance& instance, ModuleRecord& module);

/// At the end of the instance: releases what the Globals hold outside its heap.
Error ReleaseGlobalsAtEnd(Instance& instance);

}  // namespace kx
