// Addresses that native code can call and that fit a Long. Native code may keep one for longer than it should, or call
// it from a thread of its own; it then gets 0.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/values/type_handle.h"

namespace kx::automation {

/// What a thunk leads to.
class ThunkTarget {
public:
    /// `arguments[n]` points to parameter n as its native type has it, and `result` to room for 8 bytes. The caller
    /// gets 0 unless this gives true. The thunk may be changed or destroyed meanwhile.
    virtual bool call(void* result, void** arguments) noexcept = 0;

protected:
    ~ThunkTarget() = default;
};

struct ThunkSlot;

class CallbackThunk {
public:
    CallbackThunk() = default;
    CallbackThunk(const CallbackThunk&) = delete;
    CallbackThunk& operator=(const CallbackThunk&) = delete;
    ~CallbackThunk();

    /// Whether a thunk can have a result, or a parameter, of this type.
    static bool CanReturn(TypeHandle type);
    static bool CanTake(TypeHandle type);

    /// Leads calls from the present OS thread to `target`. `prototype` is the result's type and then the parameters'.
    /// Throws std::bad_alloc, and has changed nothing then.
    void connect(ThunkTarget& target, const std::vector<TypeCode>& prototype);

    /// The same from the first `connect` on; 0 before it.
    uint32_t address() const;

private:
    ThunkSlot* slot_ = nullptr;
};

}  // namespace kx::automation
