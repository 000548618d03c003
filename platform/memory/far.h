// Far<T>: a 32-bit slot that holds the real address of something in low memory.
// This is the only place that turns slots into pointers and back.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace kx::platform {

/// Everything a slot can point to lies below this address, so an address is also a positive Long.
inline constexpr uintptr_t kLowMemoryEnd = uintptr_t{1} << 31;

/// Whether a slot can hold this pointer. True for null.
inline bool IsLowAddress(const void* pointer) {
    return reinterpret_cast<uintptr_t>(pointer) < kLowMemoryEnd;
}

#pragma pack(push, 1)
/// Trivial and unaligned, so that it can be a member of packed script data. `Far<T>{}` is null.
template <class T>
class Far {
public:
    Far() = default;
    constexpr Far(std::nullptr_t) : address_{0} {}
    explicit Far(T* pointer) : address_{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer))} {
        assert(IsLowAddress(pointer));
    }

    static constexpr Far fromSlot(uint32_t address) {
        Far far{};
        far.address_ = address;
        return far;
    }

    constexpr uint32_t slot() const { return address_; }
    T* get() const { return reinterpret_cast<T*>(uintptr_t{address_}); }
    T* operator->() const { return get(); }
    auto& operator*() const { return *get(); }
    constexpr explicit operator bool() const { return address_ != 0; }
    constexpr bool operator==(const Far&) const = default;

private:
    uint32_t address_;
};
#pragma pack(pop)

/// The slot that stands for a pointer into low memory.
template <class T>
uint32_t SlotOf(T* pointer) {
    return Far<T>{pointer}.slot();
}

/// The pointer that a slot stands for.
template <class T>
T* PointerAt(uint32_t slot) {
    return Far<T>::fromSlot(slot).get();
}

}  // namespace kx::platform

namespace kx {
using platform::Far;
using platform::IsLowAddress;
using platform::PointerAt;
using platform::SlotOf;
}  // namespace kx
