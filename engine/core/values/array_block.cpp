// Sizing and allocating array blocks.
#include "engine/core/values/array_block.h"

#include <algorithm>

#include "engine/core/heap/heap.h"

namespace kx {

std::optional<uint16_t> CountElements(std::span<const ArrayBounds> bounds) {
    if (bounds.size() > kMaxArrayDimensions) return std::nullopt;
    uint64_t count = bounds.empty() ? 0 : 1;
    for (const ArrayBounds& dimension : bounds) {
        if (dimension.extent() <= 0) return std::nullopt;
        count *= dimension.extent();
        if (count > kMaxArrayElements) return std::nullopt;
    }
    return static_cast<uint16_t>(count);
}

ArrayBlock* AllocateArray(moxHeapObject& heap, const ArrayShape& shape, uint32_t owner) noexcept {
    constexpr size_t kLargestPlainBlock = 0xFF00;
    const std::optional<uint16_t> count = CountElements(shape.bounds);
    if (!count) return nullptr;
    const size_t size = sizeof(ArrayBlock) + shape.bounds.size_bytes() + size_t{*count} * shape.elementSize;
    auto* block = static_cast<ArrayBlock*>(heap.allocate(size));
    if (block == nullptr) return nullptr;

    *block = {.owner = owner,
              .elementSize = shape.elementSize,
              .isHuge = size > kLargestPlainBlock,
              .dimensionCount = static_cast<uint8_t>(shape.bounds.size()),
              .elementTypeBits = shape.elementType.bits()};
    std::copy(shape.bounds.begin(), shape.bounds.end(), block->bounds().begin());
    return block;
}

}  // namespace kx
