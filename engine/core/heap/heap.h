// The engine heap: blocks of low memory that never move and all go when their heap does.
// Small blocks share pages by size class, larger ones get pages of their own, and a block's heap is found through its
// page. Every string assignment comes through here, so the common paths are inline.
#pragma once

#include <kx/memory.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/heap/heap_page.h"

/// What a host's heap handle points to; always a kx::moxHeapObject.
struct HeapHead {};

namespace kx {

/// One heap. Its address is its handle, so it neither copies nor moves. An unused heap costs no low memory.
class moxHeapObject : public HeapHead {
public:
    constexpr moxHeapObject() = default;
    moxHeapObject(const moxHeapObject&) = delete;
    moxHeapObject& operator=(const moxHeapObject&) = delete;
    ~moxHeapObject();

    /// A zero-filled block aligned to 16 bytes; null for size 0 and when memory is exhausted.
    [[nodiscard]] void* allocate(size_t size) noexcept;

    /// The same without the fill, for callers that write every byte they will read. `size` is not 0.
    [[nodiscard]] void* allocateUnfilled(size_t size) noexcept {
        if (size <= heap::kLargestQuickSize && heap::allocationsUntilFailure == 0) {
            heap::Page* page = openPages_[heap::QuickSizeClass(size)];
            if (page != nullptr && page->freeBlocks != 0) return page->take(size);
        }
        return allocateSlowly(size);
    }

    /// Takes back a block of this heap, which lies in `page`. Callers use FreeBlock.
    void release(heap::Page& page, void* block) noexcept {
        platform::CheckUnpoisoned(block);  // Catches a second free.
        if (page.liveBlocks > 1 && page.isOpen) return page.put(block);
        releaseSlowly(page, block);
    }

private:
    void* allocateSlowly(size_t size) noexcept;
    void* allocateLarge(size_t size) noexcept;
    heap::Page* addPages(size_t count, size_t stride) noexcept;
    void releaseSlowly(heap::Page& page, void* block) noexcept;
    heap::Page*& listOf(const heap::Page& page);
    void moveTo(heap::Page& page, bool open);

    std::array<heap::Page*, heap::kSizeClassCount> openPages_{};  ///< By size class: pages that may have room.
    heap::Page* closedPages_ = nullptr;                           ///< Full pages, and large blocks.
};

/// The heap that owns a block; null for null and for memory outside every heap.
inline moxHeapObject* HeapOf(const void* block) noexcept {
    return IsLowAddress(block) ? heap::PageOf(block).owner : nullptr;
}

/// Whether `block` is a block of some heap that is in use: false for null, for memory outside every heap, for an
/// address inside a block, and for a block that is free. It looks through the block's page, so the host's calls ask
/// it before they free what the host gives them; the engine frees only what it holds and need not ask.
bool IsBlockInUse(const void* block) noexcept;

/// Whether the first `size` bytes of `block` may be used: it is a block in use, as IsBlockInUse says, and `size` is
/// within what was asked for it, as far as the heap can tell. The sanitizer's build knows that to the byte, and others
/// to the size that the heap rounded it up to. Like IsBlockInUse, it is for the host's calls.
bool IsUsableBlockRange(const void* block, size_t size) noexcept;

/// Gives a block back to its heap. Null and memory outside every heap are ignored.
inline void FreeBlock(void* block) noexcept {
    if (moxHeapObject* owner = HeapOf(block)) owner->release(heap::PageOf(block), block);
}

/// How many bytes of a block may be used, which is at least what was asked for; 0 outside every heap.
size_t BlockSize(const void* block) noexcept;

/// Whether a block has room for `size` bytes where it is. If so they may be used; those it gained are not filled.
inline bool StretchBlock(void* block, size_t size) noexcept {
    if (HeapOf(block) == nullptr || size > heap::PageOf(block).capacity()) return false;
    platform::Unpoison(block, size);
    return true;
}

/// A new block from the same heap with the old contents, zero beyond them; the old block is freed. On failure the
/// result is null and the old block stays.
[[nodiscard]] void* ReallocateBlock(void* block, size_t size) noexcept;

/// A NUL-terminated copy of `text` in the heap; null when memory is exhausted.
[[nodiscard]] char* HeapStrDup(moxHeapObject& heap, std::string_view text) noexcept;

/// Owns one heap block.
struct BlockDeleter {
    void operator()(void* block) const noexcept { FreeBlock(block); }
};
template <class T>
using HeapBlock = std::unique_ptr<T, BlockDeleter>;

namespace heap {
/// Never destroyed: a host may free a string from a static destructor of its own.
union ProcessWideHeap {
    constexpr ProcessWideHeap() : heap{} {}
    ~ProcessWideHeap() {}
    moxHeapObject heap;
};
extern constinit ProcessWideHeap processWide;
}  // namespace heap

/// The heap of what belongs to no instance: script strings and context handles.
inline moxHeapObject& ProcessHeap() {
    return heap::processWide.heap;
}

/// For tests: makes the `n`th allocation from now on fail, once, whichever heap it is asked of. 0 calls that off.
void FailNthAllocation(size_t n) noexcept;

/// For tests: whether the failure that FailNthAllocation arranged is still to come.
bool AllocationFailureIsPending() noexcept;

/// For tests: how many blocks all heaps together have handed out and not got back.
size_t LiveBlockCount() noexcept;

}  // namespace kx
