// Reads and writes of values at any address: p-code operands, record members, stack slots, file images.
// Each compiles to one move. Stored data is little-endian, like every machine we run on.
#pragma once

#include <bit>
#include <cstring>
#include <type_traits>

namespace kx::platform {

static_assert(std::endian::native == std::endian::little);

template <class T>
[[gnu::always_inline]] inline T Load(const void* address) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

/// The width is always spelt out, `Store<int16_t>(address, n + 1)`, so that a promotion cannot widen the write.
template <class T>
[[gnu::always_inline]] inline void Store(void* address, std::type_identity_t<T> value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(address, &value, sizeof value);
}

}  // namespace kx::platform

namespace kx {
using platform::Load;
using platform::Store;
}  // namespace kx
