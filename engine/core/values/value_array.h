// The array of host values that every instance and thread carries. Slots from 0 up are the host's; those below 0 are
// reserved for fixed uses.
#pragma once

#include <kx/base.h>

#include <cstdint>
#include <vector>

#include "engine/core/values/errors.h"

namespace kx {

/// The handle records of instances and threads derive from this and from nothing else, so that a handle of either
/// kind is the address of its array: the MOXGETOBJLONG family takes both.
class moxLongArray {
public:
    /// Sizes the array. Values stay and new slots are 0; a failure changes nothing.
    Error Resize(int count, int reserved);
    Error SetCount(int count) { return Resize(count, reserved_); }
    int Count() const { return static_cast<int>(slots_.size()) - reserved_; }

    Error Get(int index, intptr_t& value) const;
    Error Set(int index, intptr_t value);

private:
    bool holds(int index) const { return index >= -reserved_ && index < Count(); }

    std::vector<intptr_t> slots_;
    int reserved_ = 0;
};

}  // namespace kx
