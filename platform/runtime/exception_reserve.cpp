// Room for exceptions when memory is short. Lack of memory reaches the boundaries of the library, and of a back end
// that carries its own copy of the C++ runtime, as an exception, and the C++ runtime asks malloc for each exception
// object; its own emergency pool is allocated while the object loads, and a load under memory pressure leaves it empty,
// so that the next exception would end the process. The linker sends the object's calls of the two routines below here
// instead (see the CMakeLists.txt that links it), and when malloc refuses, the exception is made in static storage,
// which cannot be refused.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

/// The runtime keeps its own record of an exception just before the object: 128 bytes in this ABI, with the object
/// aligned as strictly as any type. More room costs nothing but a few bytes of each exception.
constexpr size_t kRecordRoom = 256;
constexpr size_t kSlotSize = 1024;
/// Exceptions alive at once: one for each nested run and callback that is unwinding, and those being handled.
constexpr size_t kSlotCount = 32;

struct Reserve {
    alignas(alignof(std::max_align_t)) unsigned char slots[kSlotCount][kSlotSize];
    // The engine keeps to one thread, but the runtime may throw on any.
    std::atomic<bool> isTaken[kSlotCount];
};

constinit Reserve reserve{};

bool IsInReserve(const unsigned char* block) {
    return block >= &reserve.slots[0][0] && block < &reserve.slots[0][0] + sizeof reserve.slots;
}

void* TakeSlot(size_t size) {
    if (size > kSlotSize) return nullptr;
    for (size_t slot = 0; slot < kSlotCount; ++slot) {
        if (!reserve.isTaken[slot].exchange(true, std::memory_order_acquire)) return reserve.slots[slot];
    }
    return nullptr;
}

}  // namespace

// Every exception object of the object linked with this comes from here and goes back here, so the runtime's own pair
// of routines is never called; the record room is ours to choose.
extern "C" void* __wrap___cxa_allocate_exception(size_t size) noexcept {
    const size_t total = kRecordRoom + size;
    void* block = std::malloc(total);
    if (!block) block = TakeSlot(total);
    // As the runtime does when it has no room left.
    if (!block) std::terminate();
    std::memset(block, 0, kRecordRoom);
    return static_cast<unsigned char*>(block) + kRecordRoom;
}

extern "C" void __wrap___cxa_free_exception(void* object) noexcept {
    unsigned char* const block = static_cast<unsigned char*>(object) - kRecordRoom;
    if (IsInReserve(block)) {
        reserve.isTaken[static_cast<size_t>(block - &reserve.slots[0][0]) / kSlotSize].store(false,
                                                                                             std::memory_order_release);
    } else {
        std::free(block);
    }
}
