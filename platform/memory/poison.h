// Tells the address sanitiser which bytes of low memory are in use; it cannot know by itself.
// In other builds all of this compiles to nothing.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef KX_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
/// Marks a function that may touch poisoned bytes. It must do so by plain accesses: `memcpy` is checked regardless.
#define KX_READS_POISON __attribute__((no_sanitize("address")))
#else
#define KX_READS_POISON
#endif

namespace kx::platform {

inline void Poison([[maybe_unused]] const void* start, [[maybe_unused]] size_t size) {
#ifdef KX_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(start, size);
#endif
}

inline void Unpoison([[maybe_unused]] const void* start, [[maybe_unused]] size_t size) {
#ifdef KX_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(start, size);
#endif
}

/// Has the sanitiser report this byte if it is poisoned.
inline void CheckUnpoisoned([[maybe_unused]] const void* byte) {
#ifdef KX_ADDRESS_SANITIZER
    [[maybe_unused]] const char probe = *static_cast<const volatile char*>(byte);
#endif
}

}  // namespace kx::platform
