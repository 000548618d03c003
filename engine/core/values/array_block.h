// How an array is stored: the 8-byte descriptor that is the variable, and the heap block with its shape and elements.
// Elements lie side by side, the first subscript varying fastest.
#pragma once

#include <kx/values.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/core/values/type_handle.h"
#include "platform/memory/far.h"

namespace kx {

class moxHeapObject;

inline constexpr size_t kMaxArrayDimensions = 60;
inline constexpr size_t kMaxArrayElements = 65'534;

#pragma pack(push, 1)
struct ArrayBounds {
    int16_t lower;
    int16_t upper;

    int32_t extent() const { return int32_t{upper} - lower + 1; }
    bool operator==(const ArrayBounds&) const = default;
};

/// The head of an array's block. The bounds follow it, first dimension first, and the elements follow those.
struct ArrayBlock {
    uint32_t owner;  ///< Whose type descriptors the element type refers to: a module handle, or 0 for the Globals'.
    uint16_t elementSize;
    uint8_t isHuge;  ///< Whether the block is larger than 0xFF00 bytes. Hosts can see it; the layout is the same.
    uint8_t dimensionCount;
    uint32_t elementTypeBits;

    TypeHandle elementType() const { return TypeHandle::fromBits(elementTypeBits); }
    std::span<ArrayBounds> bounds() { return {reinterpret_cast<ArrayBounds*>(this + 1), dimensionCount}; }
    std::byte* elements() { return reinterpret_cast<std::byte*>(this + 1) + dimensionCount * sizeof(ArrayBounds); }
    std::byte* element(size_t index) { return elements() + index * elementSize; }
};

/// An array variable. Hosts know it as MOX_TAGARRAY.
struct ArrayDescr {
    static constexpr uint16_t kArray = 0x4200;
    static constexpr uint16_t kReleasesElements = 0x0001;
    static constexpr uint16_t kDynamic = 0x0002;  ///< Declared without bounds, so ReDim may change it.

    uint16_t flags;
    uint16_t count;
    Far<ArrayBlock> block;

    bool isDynamic() const { return (flags & kDynamic) != 0; }
};
#pragma pack(pop)
static_assert(sizeof(ArrayBlock) == sizeof(MOX_TAGARRAYBLOCK) && sizeof(ArrayBlock) == 12);
static_assert(sizeof(ArrayDescr) == sizeof(MOX_TAGARRAY) && sizeof(ArrayDescr) == 8);

/// Whether an array that a host hands in is one that the engine could have made: the flags of an array variable, and
/// either no block and no elements, or a block in use in a heap that holds the head, the bounds and every element
/// that the descriptor counts, with a true `isHuge` and elements that fit their type: a type without flags, a number
/// only where the type has one, and the size that the type stores (a record's is its type's, which the caller
/// compares). Nothing outside the block is read to find out. The engine lays out, copies and releases the elements by
/// this head, so any other would have it read, write or free beyond the block.
bool IsSoundArray(const ArrayDescr& array) noexcept;

/// What an array block is made from.
struct ArrayShape {
    TypeHandle elementType;
    uint16_t elementSize;
    std::span<const ArrayBounds> bounds;  ///< None for a dynamic array before its first ReDim.
};

/// How many elements these bounds hold: 0 without bounds; nothing when a pair is reversed or a limit is passed.
std::optional<uint16_t> CountElements(std::span<const ArrayBounds> bounds);

/// A block with its head and bounds filled in and all elements zero. Null when memory is exhausted or CountElements
/// refuses the bounds.
[[nodiscard]] ArrayBlock* AllocateArray(moxHeapObject& heap, const ArrayShape& shape, uint32_t owner) noexcept;

}  // namespace kx
