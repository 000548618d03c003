// The record of a loaded module, and the table that holds an instance's modules.
#include "engine/core/modules/module.h"

#include <algorithm>

#include "platform/text/code_page.h"

namespace kx {

TypeHandle ModuleRecord::mapType(TypeHandle type) const {
    return type.isObject() ? type.withNumber(mapClass(type.number)) : type;
}

std::optional<uint16_t> ModuleRecord::findProcedure(std::string_view procedureName) const {
    for (size_t i = 0; i < procedures.size(); ++i) {
        if (platform::EqualsIgnoringCase(procedures[i].name, procedureName)) return static_cast<uint16_t>(i);
    }
    return std::nullopt;
}

ModuleRecord* ModuleTable::findByName(std::string_view name) const {
    for (const auto& slot : slots_) {
        if (slot && platform::EqualsIgnoringCase(slot->name, name)) return slot.get();
    }
    return nullptr;
}

std::optional<ModuleHandle> ModuleTable::reserve() {
    const auto free = std::find(taken_.begin(), taken_.end(), false);
    if (free == taken_.end()) return std::nullopt;
    *free = true;
    if (++loadCounter_ == 0) loadCounter_ = 1;
    return static_cast<ModuleHandle>(free - taken_.begin()) << 16 | loadCounter_;
}

void ModuleTable::enter(std::unique_ptr<ModuleRecord> module) {
    const size_t slot = ModuleSlot(module->handle);
    slots_[slot] = std::move(module);
}

std::unique_ptr<ModuleRecord> ModuleTable::remove(ModuleHandle handle) {
    taken_[ModuleSlot(handle)] = false;
    return std::move(slots_[ModuleSlot(handle)]);
}

}  // namespace kx
