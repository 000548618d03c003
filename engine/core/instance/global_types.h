// The types of an instance's Globals. A Global outlives the module that declared it, so its type descriptors are
// copied here, and the classes and libraries that they need are kept in use.
#pragma once

#include <kx/hooks.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/modules/module_format.h"
#include "engine/core/values/traversal.h"

namespace kx {

class GlobalTypes {
public:
    explicit GlobalTypes(Instance& owner) : owner_(owner) {}

    TypeScope scope() const { return {descriptors_, {}, routines_, TypeScope::kGlobalOwner}; }

    /// 905 when `type` is, or holds, a named type that differs from the one kept under that name.
    Error check(const ModuleRecord& module, TypeHandle type) const;
    /// Turns a type of `module` into one of this table, copying what it lacks.
    Error adopt(const ModuleRecord& module, TypeHandle& type);
    /// Forgets every type. No value of one may be left.
    void clear();

private:
    struct HeldLibrary {
        std::string name;
        HMOXLIBRARY handle;
    };

    std::optional<uint16_t> findNamed(const TypeDescriptor& type) const;
    Error adoptParts(const ModuleRecord& module, uint16_t number, TypeDescriptor& copy);
    Error adoptEntryPoint(const ModuleRecord& module, uint16_t& entryPoint);

    Instance& owner_;
    std::vector<TypeDescriptor> descriptors_;
    std::vector<void*> routines_;
    std::vector<HeldLibrary> libraries_;
    std::vector<uint16_t> usedClasses_;
};

}  // namespace kx
