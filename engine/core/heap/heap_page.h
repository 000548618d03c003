// The heap's bookkeeping for one page of low memory. Only the heap uses this; it is a header so that allocating and
// freeing can be inlined. The records lie outside low memory, where a script's stray write cannot reach them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory/far.h"
#include "platform/memory/low_memory.h"
#include "platform/memory/poison.h"

namespace kx {
class moxHeapObject;
}

namespace kx::heap {

/// Each block is followed by the word that links it into its page's free list. Keeping the link outside the block
/// leaves a freed block's bytes alone, and gives the address sanitiser a gap between neighbours.
inline constexpr size_t kLinkSize = sizeof(uint32_t);

inline constexpr size_t kAlignment = 16;
/// The first size classes are every multiple of the alignment; the rest grow by steps.
inline constexpr size_t kQuickClassCount = 16;
inline constexpr size_t kSizeClassCount = 32;
inline constexpr size_t kLargestQuickSize = kQuickClassCount * kAlignment - kLinkSize;

constexpr size_t QuickSizeClass(size_t size) {
    return (size + kLinkSize - 1) / kAlignment;
}

/// A page of small blocks, or the first page of a large block.
struct Page {
    moxHeapObject* owner;  ///< Null when no block starts in this page.
    Page* next;
    Page* previous;
    uint32_t stride;      ///< From one block to the next; for a large block, the size of its pages.
    uint32_t freeBlocks;  ///< The address of the first free block, or 0.
    uint16_t liveBlocks;
    uint16_t carvedBytes;  ///< Blocks are cut from the page as they are needed, so that the rest stays untouched.
    uint8_t sizeClass;
    bool isOpen;

    size_t capacity() const { return stride - kLinkSize; }

    KX_READS_POISON void* take(size_t size) {
        std::byte* block = PointerAt<std::byte>(freeBlocks);
        freeBlocks = *linkOf(block);
        ++liveBlocks;
        platform::Unpoison(block, size);
        return block;
    }

    /// Whether `block`, which starts a block of this page, is on its free list. This walks the list, so it is for the
    /// host's calls alone, never for the engine's own traffic.
    KX_READS_POISON bool isOnFreeList(const void* block) const {
        const uint32_t slot = SlotOf(block);
        size_t steps = platform::kLowPageSize / stride;  // A list that a stray write has made circular still ends.
        for (uint32_t free = freeBlocks; free != 0 && steps-- > 0; free = *linkOf(PointerAt<std::byte>(free))) {
            if (free == slot) return true;
        }
        return false;
    }

    KX_READS_POISON void put(void* block) {
        *linkOf(block) = freeBlocks;
        freeBlocks = SlotOf(block);
        --liveBlocks;
        platform::Poison(block, stride);
    }

private:
    uint32_t* linkOf(void* block) const {
        return reinterpret_cast<uint32_t*>(static_cast<std::byte*>(block) + capacity());
    }
};

extern Page pageTable[platform::kLowPageCount];

/// Counts down to an injected failure; 0 when none is wanted.
extern size_t allocationsUntilFailure;

inline Page& PageOf(const void* address) {
    return pageTable[SlotOf(address) / platform::kLowPageSize];
}

}  // namespace kx::heap
