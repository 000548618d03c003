// A test of a pointer that came from outside, for hosts that would rather have an error than a crash.
#pragma once

namespace kx::platform {

/// Whether reading four bytes at `pointer` would fault. It takes a system call.
bool IsBadFarPointer(const void* pointer) noexcept;

}  // namespace kx::platform
