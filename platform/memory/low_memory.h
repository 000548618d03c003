// Pages of memory below 2 GiB, where an address fits a 32-bit slot.
// Address space is mapped in pieces as it is needed, stepping over whatever the process already has there.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <utility>

#include "platform/memory/far.h"

namespace kx::platform {

inline constexpr size_t kLowPageSize = 16 * 1024;
inline constexpr size_t kLowPageCount = kLowMemoryEnd / kLowPageSize;

constexpr size_t LowPagesFor(size_t bytes) {
    return bytes / kLowPageSize + (bytes % kLowPageSize != 0);
}

/// A run of `count` pages, aligned to the page size, or null when there is no room. The contents are arbitrary and,
/// for the address sanitiser, poisoned.
std::byte* AllocateLowPages(size_t count) noexcept;

/// Takes back a run that AllocateLowPages gave.
void FreeLowPages(std::byte* pages, size_t count) noexcept;

/// How many pages are handed out at present.
size_t LowPagesInUse() noexcept;

/// Shows every page that is handed out, in runs of neighbours.
void ForEachLowRun(const std::function<void(std::span<const std::byte>)>& visit);

/// Owns zero-filled pages of low memory outside any heap: an evaluation stack, a module's constant data.
class LowBuffer {
public:
    LowBuffer() = default;
    /// The buffer is empty (false) when `size` is 0 or there is no room.
    explicit LowBuffer(size_t size) noexcept;
    LowBuffer(LowBuffer&& other) noexcept : bytes_{std::exchange(other.bytes_, {})} {}
    LowBuffer& operator=(LowBuffer other) noexcept {
        std::swap(bytes_, other.bytes_);
        return *this;
    }
    ~LowBuffer();

    explicit operator bool() const { return !bytes_.empty(); }
    std::byte* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }

private:
    std::span<std::byte> bytes_;
};

}  // namespace kx::platform
