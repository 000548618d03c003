// The heap's slow paths: getting pages, cutting them into blocks, and giving them back.
// Every page of a heap is on exactly one of its lists, which is how destroying the heap finds them all.
#include "engine/core/heap/heap.h"

#include <algorithm>
#include <cstring>

namespace kx {

namespace heap {
Page pageTable[platform::kLowPageCount];
size_t allocationsUntilFailure = 0;
constinit ProcessWideHeap processWide;
}  // namespace heap

namespace {

using heap::Page;
using platform::kLowPageSize;

/// Above the quick classes each stride is the largest that fits some number of times into a page.
constexpr std::array<uint16_t, heap::kSizeClassCount> kStrides = {
    16,  32,  48,  64,  80,  96,  112,  128,  144,  160,  176,  192,  208,  224,  240,  256,
    320, 384, 448, 512, 640, 768, 1024, 1360, 1632, 2048, 2336, 2720, 3264, 4096, 5456, 8192};
constexpr size_t kLargestSmallSize = kStrides.back() - heap::kLinkSize;

/// How much of a page is cut into blocks at a time.
constexpr size_t kCarveStep = 2048;

std::byte* AddressOf(const Page& page) {
    return PointerAt<std::byte>(static_cast<uint32_t>((&page - heap::pageTable) * kLowPageSize));
}

bool IsLarge(const Page& page) {
    return page.stride >= kLowPageSize;
}

void Link(Page*& list, Page& page) {
    page.previous = nullptr;
    page.next = list;
    if (list != nullptr) list->previous = &page;
    list = &page;
}

void Unlink(Page*& list, Page& page) {
    (page.previous != nullptr ? page.previous->next : list) = page.next;
    if (page.next != nullptr) page.next->previous = page.previous;
}

void FreePages(Page& page) {
    platform::FreeLowPages(AddressOf(page), platform::LowPagesFor(page.stride));
    page = {};
}

void FreeList(Page* page) {
    while (page != nullptr) FreePages(*std::exchange(page, page->next));
}

/// Adds some blocks from the untouched end of the page to its free list; false when the page is used up.
bool Carve(Page& page) {
    const size_t room = (kLowPageSize - page.carvedBytes) / page.stride;
    const size_t count = std::min(room, std::max<size_t>(1, kCarveStep / page.stride));
    std::byte* first = AddressOf(page) + page.carvedBytes;
    page.carvedBytes += count * page.stride;
    page.liveBlocks += count;
    for (size_t index = count; index-- > 0;) page.put(first + index * page.stride);
    return count > 0;
}

}  // namespace

moxHeapObject::~moxHeapObject() {
    for (Page* list : openPages_) FreeList(list);
    FreeList(closedPages_);
}

void* moxHeapObject::allocate(size_t size) noexcept {
    if (size == 0) return nullptr;
    void* block = allocateUnfilled(size);
    if (block == nullptr) return nullptr;
    // The spare bytes too: BlockSize offers them, and ReallocateBlock carries them over.
    const size_t capacity = BlockSize(block);
    std::memset(block, 0, capacity);
    platform::Poison(block, heap::PageOf(block).stride);
    platform::Unpoison(block, size);
    return block;
}

void* moxHeapObject::allocateSlowly(size_t size) noexcept {
    if (heap::allocationsUntilFailure != 0 && --heap::allocationsUntilFailure == 0) return nullptr;
    if (size > kLargestSmallSize) return allocateLarge(size);

    const size_t sizeClass =
        std::lower_bound(kStrides.begin(), kStrides.end(), size + heap::kLinkSize) - kStrides.begin();
    for (;;) {
        Page* page = openPages_[sizeClass];
        if (page == nullptr) {
            page = addPages(1, kStrides[sizeClass]);
            if (page == nullptr) return nullptr;
            page->sizeClass = static_cast<uint8_t>(sizeClass);
            moveTo(*page, true);
        }
        if (page->freeBlocks != 0 || Carve(*page)) return page->take(size);
        moveTo(*page, false);
    }
}

void* moxHeapObject::allocateLarge(size_t size) noexcept {
    if (size >= platform::kLowMemoryEnd) return nullptr;
    const size_t count = platform::LowPagesFor(size + heap::kLinkSize);
    Page* page = addPages(count, count * kLowPageSize);
    if (page == nullptr) return nullptr;
    page->liveBlocks = 1;
    platform::Unpoison(AddressOf(*page), size);
    return AddressOf(*page);
}

Page* moxHeapObject::addPages(size_t count, size_t stride) noexcept {
    std::byte* pages = platform::AllocateLowPages(count);
    if (pages == nullptr) return nullptr;
    Page& page = heap::PageOf(pages);
    page = {.owner = this, .stride = static_cast<uint32_t>(stride)};
    Link(closedPages_, page);
    return &page;
}

void moxHeapObject::releaseSlowly(Page& page, void* block) noexcept {
    if (!IsLarge(page)) {
        page.put(block);
        if (!page.isOpen) moveTo(page, true);
        // The last page of a size class stays, or one string made and freed in a loop would cost a page each time.
        const bool isLastOfClass = page.previous == nullptr && page.next == nullptr;
        if (page.liveBlocks > 0 || isLastOfClass) return;
    }
    Unlink(listOf(page), page);
    FreePages(page);
}

Page*& moxHeapObject::listOf(const Page& page) {
    return page.isOpen ? openPages_[page.sizeClass] : closedPages_;
}

void moxHeapObject::moveTo(Page& page, bool open) {
    Unlink(listOf(page), page);
    page.isOpen = open;
    Link(listOf(page), page);
}

bool IsBlockInUse(const void* block) noexcept {
    if (HeapOf(block) == nullptr) return false;
    const Page& page = heap::PageOf(block);
    const size_t offset = static_cast<const std::byte*>(block) - AddressOf(page);
    if (IsLarge(page)) return offset == 0;
    return offset % page.stride == 0 && offset < page.carvedBytes && !page.isOnFreeList(block);
}

bool IsUsableBlockRange(const void* block, size_t size) noexcept {
    if (!IsBlockInUse(block) || size > heap::PageOf(block).capacity()) return false;
#ifdef KX_ADDRESS_SANITIZER
    if (__asan_region_is_poisoned(const_cast<void*>(block), size) != nullptr) return false;
#endif
    return true;
}

size_t BlockSize(const void* block) noexcept {
    if (HeapOf(block) == nullptr) return 0;
    const size_t size = heap::PageOf(block).capacity();
    platform::CheckUnpoisoned(block);
    platform::Unpoison(block, size);
    return size;
}

void* ReallocateBlock(void* block, size_t size) noexcept {
    moxHeapObject* owner = HeapOf(block);
    void* moved = owner != nullptr ? owner->allocate(size) : nullptr;
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, std::min(BlockSize(block), size));
    FreeBlock(block);
    return moved;
}

char* HeapStrDup(moxHeapObject& heap, std::string_view text) noexcept {
    auto* copy = static_cast<char*>(heap.allocateUnfilled(text.size() + 1));
    if (copy != nullptr) copy[text.copy(copy, text.size())] = '\0';
    return copy;
}

void FailNthAllocation(size_t n) noexcept {
    heap::allocationsUntilFailure = n;
}

bool AllocationFailureIsPending() noexcept {
    return heap::allocationsUntilFailure != 0;
}

size_t LiveBlockCount() noexcept {
    size_t count = 0;
    platform::ForEachLowRun([&count](std::span<const std::byte> run) {
        for (size_t offset = 0; offset < run.size(); offset += platform::kLowPageSize) {
            count += heap::PageOf(&run[offset]).liveBlocks;
        }
    });
    return count;
}

}  // namespace kx
