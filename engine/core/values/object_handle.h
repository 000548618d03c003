// Object handles: what a 32-bit slot holds in place of a host's object pointer. One pointer has one handle, so `Is`
// compares handles, and null is 0.
//
// Nobody counts or frees handles. Now and then the table looks through low memory, where all slots, stacks and
// pending-release lists lie, and reuses the handles that appear nowhere. C++ code that keeps an object across calls
// must therefore keep its pointer, not its handle.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx {

using ObjectHandle = uint32_t;

/// The handle of an object, made if it has none. Throws std::bad_alloc when the table cannot grow.
ObjectHandle HandleOfObject(void* object);

/// The object behind a handle; null for 0 and for any value that is not a handle.
void* ObjectOfHandle(ObjectHandle handle) noexcept;

/// For tests: how many handles are in use.
size_t ObjectHandleCount() noexcept;

#pragma pack(push, 1)
/// An object variable, member or array element.
struct ObjectSlot {
    /// In the class word: declared `As New`, so the object is created on first use.
    static constexpr uint16_t kAutoCreate = 0x8000;

    ObjectHandle handle;
    uint16_t classWord;

    void* object() const { return ObjectOfHandle(handle); }
    uint16_t classNumber() const { return static_cast<uint16_t>(classWord & ~kAutoCreate); }
    bool autoCreates() const { return (classWord & kAutoCreate) != 0; }
};
#pragma pack(pop)
static_assert(sizeof(ObjectSlot) == 6);

}  // namespace kx
