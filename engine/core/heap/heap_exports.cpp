// The exported heap calls.
#include <kx/memory.h>

#include <cstring>
#include <new>

#include "engine/core/exports/entries.h"
#include "engine/core/heap/heap.h"

using kx::moxHeapObject;

// Turns the host's heap handles and raw block addresses into calls on moxHeapObject and the kx
// block functions. A handle is the object's own pointer, so creating and destroying a heap are a
// plain new and delete. The calls that take a block need no handle, since a block's heap and size
// are found from its address.
HMOXHEAP kx::host::entries::MOXCREATEHEAP(uint16_t) {
    return new (std::nothrow) moxHeapObject;
}

HMOXHEAP kx::host::entries::MOXCREATEHEAPEX(uint16_t flags, uint32_t, const char*) {
    return MOXCREATEHEAP(flags);
}

MOXSTATUS kx::host::entries::MOXDESTROYHEAP(HMOXHEAP heap) {
    delete static_cast<moxHeapObject*>(heap);
    return 0;
}

void* kx::host::entries::MOXALLOCMEM(HMOXHEAP heap, uint32_t size) {
    return heap != nullptr ? static_cast<moxHeapObject*>(heap)->allocate(size) : nullptr;
}

void* kx::host::entries::MOXREALLOCMEM(void* block, uint32_t size) {
    return kx::IsBlockInUse(block) ? kx::ReallocateBlock(block, size) : nullptr;
}

MOXSTATUS kx::host::entries::MOXFREEMEM(void* block) {
    constexpr int kFreedByte = 0xFF;
    // A block that is already free stays off its free list, and so is never handed out twice.
    if (!kx::IsBlockInUse(block)) return 0;
    // The fill must come before FreeBlock, after which the bytes no longer belong to the caller
    // and may be handed out again.
    std::memset(block, kFreedByte, kx::BlockSize(block));
    kx::FreeBlock(block);
    return 0;
}

uint32_t kx::host::entries::MOXMEMSIZE(const void* block) {
    return static_cast<uint32_t>(kx::BlockSize(block));
}

MOXSTATUS kx::host::entries::MOXQUERYHEAP(const void* block, HMOXHEAP* heap) {
    if (heap != nullptr) *heap = kx::HeapOf(block);
    return 0;
}

uint32_t kx::host::entries::MOXHEAPSIZE(HMOXHEAP) {
    return 0;
}
