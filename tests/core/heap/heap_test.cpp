// Low memory, the heap and the object handles.
#include "engine/core/heap/heap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "engine/core/values/object_handle.h"
#include "engine/core/values/string_descriptor.h"
#include "platform/memory/unaligned.h"

namespace kx {
namespace {

using platform::kLowPageSize;
using platform::LowPagesInUse;

constexpr size_t kMebibyte = 1 << 20;

// True for an empty range, even one at null; the test of overlapping blocks relies on that for
// places not filled yet.
bool IsFilled(const void* block, size_t size, uint8_t value) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    return std::all_of(bytes, bytes + size, [&](uint8_t byte) { return byte == value; });
}

// Takes low memory until none is left, with a mapping in the way that the allocator did not make.
// No run may touch that mapping, running out must give null, and what is freed must be usable
// again.
TEST(LowMemory, StepsOverOtherMappingsAndEndsInNull) {
    char* foreign = PointerAt<char>(0x6008'0000);
    // `MAP_FIXED_NOREPLACE` fails if something is at that address already, where plain `MAP_FIXED`
    // would replace it. Comparing the result also catches a kernel that takes the address as a
    // mere hint.
    ASSERT_EQ(mmap(foreign, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0),
              foreign);
    std::strcpy(foreign, "not ours");

    constexpr size_t kPages = 16 * kMebibyte / kLowPageSize;
    std::vector<std::byte*> runs;
    while (std::byte* run = platform::AllocateLowPages(kPages)) {
        runs.push_back(run);
        const std::byte* end = run + kPages * kLowPageSize;
        // `end` is one past the run, and it too has to be a low address.
        EXPECT_TRUE(IsLowAddress(end));
        // The run lies wholly below the foreign mapping or starts above it.
        EXPECT_TRUE(SlotOf(end) <= SlotOf(foreign) || SlotOf(run) > SlotOf(foreign));
    }
    // That is at least 94 runs, as 93 of them make 1488.
    EXPECT_GE(runs.size() * 16, 1500u) << "MiB";
    EXPECT_STREQ(foreign, "not ours");

    moxHeapObject heap;
    // No run of 16 MiB is left, so 32 cannot fit. Once the runs are freed the same request
    // succeeds, which takes the space of more than one of them.
    EXPECT_EQ(heap.allocate(32 * kMebibyte), nullptr);
    for (std::byte* run : runs) platform::FreeLowPages(run, kPages);
    EXPECT_NE(heap.allocate(32 * kMebibyte), nullptr);
    munmap(foreign, 4096);
}

TEST(Heap, BlocksAreZeroOwnedAndAsLargeAsAsked) {
    HMOXHEAP heap = MOXCREATEHEAP(7);
    for (uint32_t size : {1, 12, 13, 252, 253, 4095, 4096, 8188, 8189, 16380, 16381, 70'000}) {
        SCOPED_TRACE(size);
        // The second round may get back the block that the first one freed and filled with 0xFF,
        // so it shows that a reused block is zeroed again.
        for (int round = 0; round < 2; ++round) {
            void* block = MOXALLOCMEM(heap, size);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(SlotOf(block) % 16, 0u);
            const uint32_t usable = MOXMEMSIZE(block);
            EXPECT_GE(usable, size);
            // The zeros must reach to the usable size, which can be more than was asked for.
            EXPECT_TRUE(IsFilled(block, usable, 0));
            HMOXHEAP owner = nullptr;
            MOXQUERYHEAP(block, &owner);
            EXPECT_EQ(owner, heap);

            MOXFREEMEM(block);
            // Under the sanitiser a freed block may not be read, so the poison is lifted for the
            // check of the fill and put back afterwards.
            platform::Unpoison(block, usable);
            EXPECT_TRUE(IsFilled(block, usable, 0xFF));
            platform::Poison(block, usable);
        }
    }
    EXPECT_EQ(MOXALLOCMEM(heap, 0), nullptr);
    // Adding 16 to this size already wraps a 32-bit sum to 0, so a header or rounding must not
    // turn it into a small request.
    EXPECT_EQ(MOXALLOCMEM(heap, 0xFFFF'FFF0), nullptr);
    MOXDESTROYHEAP(heap);
}

TEST(Heap, IgnoresWhatIsNotABlock) {
    static char own[16] = "host";
    const platform::LowBuffer buffer{16};
    // Null, memory of the host, and a buffer of the platform layer that no heap handed out.
    for (void* stranger : {static_cast<void*>(nullptr), static_cast<void*>(own), static_cast<void*>(buffer.data())}) {
        EXPECT_EQ(MOXMEMSIZE(stranger), 0u);
        EXPECT_EQ(MOXREALLOCMEM(stranger, 10), nullptr);
        // A successful free returns 0 as well, so it is the text compared below that shows that
        // nothing was written.
        EXPECT_EQ(MOXFREEMEM(stranger), 0);
    }
    EXPECT_STREQ(own, "host");
    EXPECT_EQ(MOXDESTROYHEAP(nullptr), 0);
}

TEST(Heap, ReallocationKeepsTheContentsEvenWhenItFails) {
    moxHeapObject heap;
    char* block = HeapStrDup(heap, "abcdefgh");
    // Counts from here, after the first copy was made: the shrink to 3 is to succeed and the
    // growth to 20 to fail.
    FailNthAllocation(2);
    block = static_cast<char*>(MOXREALLOCMEM(block, 3));
    EXPECT_EQ(std::string(block, 3), "abc");
    // The result is not assigned to `block`, because the old block stays valid after a failure and
    // is still needed.
    EXPECT_EQ(MOXREALLOCMEM(block, 20), nullptr);
    EXPECT_FALSE(AllocationFailureIsPending());

    block = static_cast<char*>(MOXREALLOCMEM(block, 20'000));
    EXPECT_EQ(std::string(block, 3), "abc");
    // The bytes after the third must be zero: the "defgh" cut off by the shrink may not come back.
    EXPECT_TRUE(IsFilled(block + 3, 20'000 - 3, 0));
    EXPECT_EQ(HeapOf(block), &heap);
}

TEST(Heap, BlocksNeverOverlapAndEverythingIsGivenBack) {
    const size_t pagesBefore = LowPagesInUse();
    const size_t blocksBefore = LiveBlockCount();
    {
        moxHeapObject heap;
        std::mt19937 random{1};
        std::vector<std::span<uint8_t>> blocks(2000);
        for (int step = 0; step < 20'000; ++step) {
            const size_t index = random() % blocks.size();
            std::span<uint8_t>& block = blocks[index];
            // Each block holds a value made from its index, so a write from a neighbour shows up
            // here. The values stay below 251 and cannot be mistaken for the 0xFF of freed memory.
            ASSERT_TRUE(IsFilled(block.data(), block.size(), index % 251));
            // On the first visit to an index the span is empty, so this also passes null.
            FreeBlock(block.data());
            // Every fiftieth step may ask for up to 40,000 bytes, the others for up to 400, which
            // mixes large blocks with small ones.
            const size_t size = 1 + random() % (step % 50 == 0 ? 40'000 : 400);
            block = {static_cast<uint8_t*>(heap.allocateUnfilled(size)), size};
            std::fill(block.begin(), block.end(), index % 251);
        }
        EXPECT_GT(LowPagesInUse(), pagesBefore);
    }
    // The blocks still held at the end of the scope were never freed one by one; destroying the
    // heap has to give them back.
    EXPECT_EQ(LowPagesInUse(), pagesBefore);
    EXPECT_EQ(LiveBlockCount(), blocksBefore);
}

TEST(Heap, SmallBlocksSharePagesThatGoWhenTheyEmpty) {
    const size_t before = LowPagesInUse();
    moxHeapObject heap;
    std::vector<void*> blocks(10'000);
    for (void*& block : blocks) block = heap.allocate(20);
    // A block of 20 bytes takes up 32, so the 10,000 blocks need the pages for 320,000 bytes.
    EXPECT_EQ(LowPagesInUse() - before, platform::LowPagesFor(blocks.size() * 32));
    for (void* block : blocks) FreeBlock(block);
    // One page is kept when the last block goes.
    EXPECT_EQ(LowPagesInUse() - before, 1u);
}

// The host's calls refuse a second free in every build; one by the engine itself is the sanitiser's to report (below).
TEST(Heap, ASecondFreeIsRefusedAndTheBlockIsHandedOutOnce) {
    HMOXHEAP heap = MOXCREATEHEAP(0);
    for (uint32_t size : {8, 250, 5000, 70'000}) {
        SCOPED_TRACE(size);
        const size_t live = LiveBlockCount();
        void* keep = MOXALLOCMEM(heap, size);
        void* twice = MOXALLOCMEM(heap, size);
        std::memset(keep, 'k', size);
        EXPECT_EQ(MOXFREEMEM(twice), 0);
        EXPECT_EQ(MOXFREEMEM(twice), 0);
        // Reallocation has to refuse a freed block too, or it would copy from memory that may
        // belong to another.
        EXPECT_EQ(MOXREALLOCMEM(twice, size), nullptr);
        EXPECT_EQ(MOXFREEMEM(static_cast<char*>(keep) + 1), 0) << "an address inside a block is no block";
        // Just `keep` is left; a second free that was counted would make this `live`.
        EXPECT_EQ(LiveBlockCount(), live + 1);
        EXPECT_TRUE(IsFilled(keep, size, 'k')) << "a refused free filled another block";

        void* first = MOXALLOCMEM(heap, size);
        void* second = MOXALLOCMEM(heap, size);
        // A block put on a free list twice would be handed out twice, as `first` and again as
        // `second`.
        EXPECT_NE(first, second);
        EXPECT_NE(first, keep);
        EXPECT_NE(second, keep);
        for (void* block : {keep, first, second}) MOXFREEMEM(block);
        EXPECT_EQ(LiveBlockCount(), live);
    }
    MOXDESTROYHEAP(heap);
}

TEST(Heap, AHostThatFreesATextTheScriptReplacedFreesNothingTwice) {
    moxHeapObject heap;
    StringDescr text{};
    ASSERT_EQ(SetStringDescr(heap, text, "before"), Error::None);
    // Copies the descriptor and not its text, so it still holds the old address after the next
    // call replaces that text.
    const StringDescr passed = text;
    ASSERT_EQ(SetStringDescr(heap, text, "after, and longer than before"), Error::None);
    StringDescr stale = passed;
    MOXFREEDESCR(&stale);
    EXPECT_EQ(stale.text, 0u);
    // The free cleared the address in `stale`, so the old one is taken from `passed` again.
    stale = passed;
    // With a null thread, the text already in the descriptor is all that could lead to a heap.
    EXPECT_EQ(MOXSETSTRINGDESCR(nullptr, &stale, "x", 1), 7) << "a freed text is no heap to set it in";
    EXPECT_EQ(stale.text, 0u);

    StringDescr other{}, another{};
    ASSERT_EQ(SetStringDescr(heap, other, "one"), Error::None);
    ASSERT_EQ(SetStringDescr(heap, another, "two"), Error::None);
    EXPECT_NE(other.text, another.text);
    EXPECT_STREQ(MOXDESCRTEXT(&other), "one");
    for (StringDescr* descriptor : {&text, &other, &another}) MOXFREEDESCR(descriptor);
}

#ifdef KX_ADDRESS_SANITIZER
TEST(HeapDeathTest, TheSanitiserSeesInsideAHeap) {
    moxHeapObject heap;
    for (size_t size : {5, 12, 16380}) {
        // `volatile` keeps the compiler from dropping writes that nothing reads.
        auto* block = static_cast<volatile char*>(heap.allocate(size));
        ASSERT_NE(heap.allocate(size), nullptr);
        block[size - 1] = 1;
        // The write happens in a child process, so the block is still intact here for the steps
        // below. The bound is the size asked for, not the rounded one.
        EXPECT_DEATH(block[size] = 1, "AddressSanitizer");
        FreeBlock(const_cast<char*>(block));
        EXPECT_DEATH(block[0] = 1, "use-after-poison");
    }
    void* twice = heap.allocate(8);
    FreeBlock(twice);
    EXPECT_DEATH(FreeBlock(twice), "use-after-poison");
}
#endif

TEST(ObjectHandles, AreReusedOnlyWhenNoSlotHoldsThem) {
    EXPECT_EQ(HandleOfObject(nullptr), 0u);
    EXPECT_EQ(ObjectOfHandle(0), nullptr);
    EXPECT_EQ(ObjectOfHandle(12345), nullptr);

    // Just the addresses matter: these stand for 200,000 different objects, and their contents are
    // never read.
    std::vector<char> objects(200'000);
    moxHeapObject heap;
    auto* record = static_cast<char*>(heap.allocate(16));
    const platform::LowBuffer stack{1000};
    const ObjectHandle inRecord = HandleOfObject(&objects[0]);
    const ObjectHandle onStack = HandleOfObject(&objects[1]);
    // The handle lies at an odd offset, so it needs an unaligned store and must be found there as
    // well. The other one takes the last four bytes of its buffer.
    Store<ObjectHandle>(record + 3, inRecord);
    Store<ObjectHandle>(stack.data() + 996, onStack);

    std::set<ObjectHandle> seen;
    for (size_t index = 2; index < objects.size(); ++index) {
        const ObjectHandle handle = HandleOfObject(&objects[index]);
        // Checked at once, because a handle that no slot holds may soon be given to another
        // object.
        ASSERT_EQ(ObjectOfHandle(handle), &objects[index]);
        seen.insert(handle);
    }
    // Fewer than 20,000 different handles for almost 200,000 objects means that they were reused.
    EXPECT_LT(seen.size(), objects.size() / 10);
    EXPECT_LT(ObjectHandleCount(), objects.size() / 10);
    // The two handles stored in slots must have outlived all that reuse, and asking again for the
    // same object must give the same handle.
    EXPECT_EQ(ObjectOfHandle(inRecord), &objects[0]);
    EXPECT_EQ(HandleOfObject(&objects[1]), onStack);
}

}  // namespace
}  // namespace kx
