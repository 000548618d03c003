// A table that lives as long as the process and is made without asking for memory: looking something up in it may come
// first in a call, before the call has any memory, and from a static destructor after the others have run.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace kx::platform {

/// The one object of `T`, made in static storage on first use and never destroyed. Each table has a type of its own.
template <class T>
requires std::is_nothrow_default_constructible_v<T> T& Lasting() noexcept {
    alignas(T) static std::byte storage[sizeof(T)];
    static T& object = *new (storage) T;
    return object;
}

}  // namespace kx::platform
