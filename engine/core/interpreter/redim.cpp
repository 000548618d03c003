/*
 * Gives arrays new bounds, in place where the block can be stretched, else by moving the kept
 * elements to a new block and releasing the rest. A block that falls out of use is freed at once
 * unless a scan of the threads' stacks finds what looks like an address into it; then it joins a
 * list kept with the instance. That list is gone through again before another block joins it.
 */
#include "engine/core/interpreter/redim.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/instance/thread_list.h"
#include "engine/core/values/traversal.h"

namespace kx {
namespace {

// The count in each descriptor is still needed, to scan for addresses and to walk the elements
// before the block is freed.
struct RetiredArrays {
    std::vector<ArrayDescr> arrays;
};

size_t BytesOf(const ArrayDescr& array) {
    return size_t{array.count} * array.block->elementSize;
}

/// Whether any slot of any thread's stack looks like the address of one of the elements.
bool MayBeInUse(Instance& instance, const ArrayDescr& array) {
    const uint32_t first = SlotOf(array.block->elements());
    const size_t size = BytesOf(array);
    if (size == 0) return false;
    for (const auto& thread : instance.state<ThreadList>().threads) {
        const interpreter::Machine& machine = thread->machine;
        if (!machine.hasFrame()) continue;
        for (const std::byte* slot = machine.stack.begin(); slot < machine.registers.top;
             slot += interpreter::kSlotSize) {
            // The subtraction is unsigned and wraps, so one comparison tests both ends: for
            // elements at 0x1000 with size 0x40, 0x1010 gives 0x10 and matches, while 0x0FF0 gives
            // 0xFFFFFFF0 and does not. A number that merely looks like an address just keeps the
            // block longer.
            if (Load<uint32_t>(slot) - first < size) return true;
        }
    }
    return false;
}

/// Frees or retires the block of an array whose elements have been released.
void DisposeOfArrayBlock(Context& context, const ArrayDescr& array) {
    Instance* const instance = context.instance();
    if (instance == nullptr || !MayBeInUse(*instance, array)) return FreeBlock(array.block.get());
    FreeRetiredArrays(context);
    // The old bytes may still name things that were released or now belong to the new block, and
    // the walk in `FreeRetiredArrays` would release them again.
    std::memset(array.block->elements(), 0, BytesOf(array));
    instance->state<RetiredArrays>().arrays.push_back(array);
}

/// Whether only the upper bound of the last dimension differs, so that every element keeps its place.
bool KeepsElementsInPlace(std::span<const ArrayBounds> old, std::span<const ArrayBounds> bounds) {
    return std::equal(old.begin(), old.end() - 1, bounds.begin()) && old.back().lower == bounds.back().lower;
}

/// Adds elements to the block where it is, if it has the room.
bool GrowInPlace(ArrayDescr& array, ArrayBounds last, uint16_t count) {
    constexpr size_t kHugeSize = 0xFF00;
    ArrayBlock& block = *array.block;
    const auto size = static_cast<size_t>(block.element(count) - reinterpret_cast<std::byte*>(&block));
    // A smaller count is refused, since nothing here releases the surplus elements.
    if (count < array.count || !StretchBlock(&block, size)) return false;
    std::memset(block.element(array.count), 0, size_t{block.elementSize} * (count - array.count));
    block.bounds().back() = last;
    block.isHuge = size > kHugeSize;
    array.count = count;
    return true;
}

/// Moves the first `kept` elements to a new block of those bounds, and releases the others.
Error Reallocate(Context& context, ArrayDescr& array, std::span<const ArrayBounds> bounds, uint16_t count,
                 size_t kept) {
    ArrayBlock& oldBlock = *array.block;
    ArrayBlock* const block =
        AllocateArray(context.heap(), {oldBlock.elementType(), oldBlock.elementSize, bounds}, oldBlock.owner);
    if (block == nullptr) return Error::OutOfMemory;
    // What the elements own moves with their bytes, so the old copies must not be released.
    std::memcpy(block->elements(), oldBlock.elements(), kept * block->elementSize);

    // The variable has its new block before anything is released, so code that runs meanwhile does
    // not find the old one there.
    const ArrayDescr old = std::exchange(array, {array.flags, count, Far{block}});
    // Shrinking from 10 elements to 6 releases 6 to 9 of the old block; moving from 6 to 10
    // releases none and initialises 6 to 9 of the new one.
    const Error released = WalkArrayVariable(context, old, WalkMode::Release, kept);
    DisposeOfArrayBlock(context, old);
    const Error initialised = WalkArrayVariable(context, array, WalkMode::Initialise, kept);
    return Failed(released) ? released : initialised;
}

}  // namespace

Error RedimArray(Context& context, ArrayDescr& array, std::span<const ArrayBounds> bounds, bool preserve) {
    if (!array.isDynamic()) return Error::DuplicateDefinition;
    if (!array.block || bounds.empty()) return Error::SubscriptOutOfRange;
    const std::span<const ArrayBounds> old = array.block->bounds();
    if (!old.empty() && old.size() != bounds.size()) return Error::SubscriptOutOfRange;
    const auto count = CountElements(bounds);
    if (!count) return Error::SubscriptOutOfRange;
    if (!preserve || old.empty()) return Reallocate(context, array, bounds, *count, 0);

    if (!KeepsElementsInPlace(old, bounds)) return Error::SubscriptOutOfRange;
    // Must come before `GrowInPlace`, which overwrites the array's count.
    const size_t kept = std::min<size_t>(array.count, *count);
    if (!GrowInPlace(array, bounds.back(), *count)) return Reallocate(context, array, bounds, *count, kept);
    return WalkArrayVariable(context, array, WalkMode::Initialise, kept);
}

Error EraseArray(Context& context, ArrayDescr& array) {
    if (!array.block) return Error::None;
    // The new block has no dimensions, which lets a later ReDim choose any number of them.
    if (array.isDynamic()) return Reallocate(context, array, {}, 0, 0);
    const Error released = WalkArrayVariable(context, array, WalkMode::Release);
    std::memset(array.block->elements(), 0, BytesOf(array));
    const Error initialised = WalkArrayVariable(context, array, WalkMode::Initialise);
    return Failed(released) ? released : initialised;
}

void FreeRetiredArrays(Context& context) {
    Instance& instance = *context.instance();
    auto* const retired = instance.findState<RetiredArrays>();
    if (retired == nullptr) return;
    // Releasing may come back here.
    for (const ArrayDescr& array : std::exchange(retired->arrays, {})) {
        if (MayBeInUse(instance, array)) {
            // Goes to the list in the instance's state, not the one being walked.
            retired->arrays.push_back(array);
            continue;
        }
        // What was stored in it since. A failure belongs to no statement.
        static_cast<void>(WalkArrayVariable(context, array, WalkMode::Release));
        FreeBlock(array.block.get());
    }
}

}  // namespace kx
