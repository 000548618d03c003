#include "platform/memory/readable.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace kx::platform {
namespace {

/// A futex wait that times out at once has the kernel read the aligned word, and is allowed in any sandbox.
bool WordFaults(uintptr_t address) {
    constexpr timespec kNoWait{};
    const uintptr_t word = address - address % sizeof(uint32_t);
    return syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, UINT32_MAX, &kNoWait) != 0 && errno == EFAULT;
}

}  // namespace

bool IsBadFarPointer(const void* pointer) noexcept {
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    return WordFaults(address) || (address % sizeof(uint32_t) != 0 && WordFaults(address + sizeof(uint32_t)));
}

}  // namespace kx::platform
