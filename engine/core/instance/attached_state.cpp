// Each type gets its slot number once for the whole process, so that finding a state is one indexing.
#include "engine/core/instance/attached_state.h"

#include <algorithm>

namespace kx {

size_t AttachedState::nextSlot() {
    static size_t next = 0;
    return next++;
}

void AttachedState::adopt(size_t slot, Owned state) {
    if (slot >= slots_.size()) slots_.resize(slot + 1);
    slots_[slot] = owned_.emplace_back(std::move(state)).get();
}

void AttachedState::clear() {
    while (!owned_.empty()) {
        Owned newest = std::move(owned_.back());
        owned_.pop_back();
        // It stays findable while its destructor runs: what that calls may well look for it.
        const auto slot = std::find(slots_.begin(), slots_.end(), newest.get()) - slots_.begin();
        newest.reset();
        slots_[slot] = nullptr;
    }
}

}  // namespace kx
