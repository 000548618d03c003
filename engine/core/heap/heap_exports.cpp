// The exported heap calls.
#include <kx/memory.h>

#include <cstring>
#include <new>

#include "engine/core/heap/heap.h"

using kx::moxHeapObject;

HMOXHEAP MOXCREATEHEAP(uint16_t) noexcept {
    return new (std::nothrow) moxHeapObject;
}

HMOXHEAP MOXCREATEHEAPEX(uint16_t flags, uint32_t, const char*) noexcept {
    return MOXCREATEHEAP(flags);
}

MOXSTATUS MOXDESTROYHEAP(HMOXHEAP heap) noexcept {
    delete static_cast<moxHeapObject*>(heap);
    return 0;
}

void* MOXALLOCMEM(HMOXHEAP heap, uint32_t size) noexcept {
    return heap != nullptr ? static_cast<moxHeapObject*>(heap)->allocate(size) : nullptr;
}

void* MOXREALLOCMEM(void* block, uint32_t size) noexcept {
    return kx::IsBlockInUse(block) ? kx::ReallocateBlock(block, size) : nullptr;
}

MOXSTATUS MOXFREEMEM(void* block) noexcept {
    constexpr int kFreedByte = 0xFF;
    // A block that is already free stays off its free list, and so is never handed out twice.
    if (!kx::IsBlockInUse(block)) return 0;
    std::memset(block, kFreedByte, kx::BlockSize(block));
    kx::FreeBlock(block);
    return 0;
}

uint32_t MOXMEMSIZE(const void* block) noexcept {
    return static_cast<uint32_t>(kx::BlockSize(block));
}

MOXSTATUS MOXQUERYHEAP(const void* block, HMOXHEAP* heap) noexcept {
    if (heap != nullptr) *heap = kx::HeapOf(block);
    return 0;
}

uint32_t MOXHEAPSIZE(HMOXHEAP) noexcept {
    return 0;
}
