// Sizing and allocating array blocks.
#include "engine/core/values/array_block.h"

#include <algorithm>

#include "engine/core/heap/heap.h"
#include "engine/core/values/object_handle.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/core/values/variant.h"

namespace kx {
namespace {

constexpr size_t kLargestPlainBlock = 0xFF00;

size_t BlockBytes(size_t dimensions, size_t count, size_t elementSize) {
    return sizeof(ArrayBlock) + dimensions * sizeof(ArrayBounds) + count * elementSize;
}

/// Whether an element of this type may have this size: the type without flags, a number only where the type has one,
/// and the size that the type stores. A record's size is its type's, which the handle does not tell: any but 0 does.
bool ElementFitsType(TypeHandle type, uint16_t size) {
    if (type.word != static_cast<uint16_t>(type.code()) || !IsValueType(type) || size == 0) return false;
    const auto fits = [&](size_t stored) { return size == stored && type.number == 0; };
    switch (type.code()) {
        case TypeCode::Integer: return fits(sizeof(int16_t));
        case TypeCode::Long:
        case TypeCode::Single: return fits(sizeof(int32_t));
        case TypeCode::Double:
        case TypeCode::Currency:
        case TypeCode::Date: return fits(sizeof(int64_t));
        case TypeCode::String: return fits(sizeof(StringDescr));
        case TypeCode::Variant: return fits(sizeof(Variant));
        case TypeCode::FixedString: return size == type.number;
        // These numbers name a data type's descriptor, or the instance's class.
        case TypeCode::Adt: return size == sizeof(_TAGMOX_HADT);
        case TypeCode::NewObject:
        case TypeCode::GenericObject:
        case TypeCode::ClassObject: return size == sizeof(ObjectSlot);
        default: return true;  // A record is as long as its type says.
    }
}

}  // namespace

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

bool IsSoundArray(const ArrayDescr& array) noexcept {
    constexpr uint16_t kEngineFlags = ArrayDescr::kReleasesElements | ArrayDescr::kDynamic;
    // A zeroed descriptor is what a host declares; it reads as a fixed array that has no block.
    const bool isZeroed = array.flags == 0 && array.count == 0 && !array.block;
    if ((array.flags & ~kEngineFlags) != ArrayDescr::kArray && !isZeroed) return false;
    ArrayBlock* const block = array.block.get();
    if (block == nullptr) return array.count == 0;

    // The head first, then the bounds that it says follow, then the elements that they count.
    if (!IsUsableBlockRange(block, sizeof(ArrayBlock))) return false;
    const size_t dimensions = block->dimensionCount;
    if (dimensions > kMaxArrayDimensions || !IsUsableBlockRange(block, BlockBytes(dimensions, 0, 0))) return false;
    if (CountElements(block->bounds()) != std::optional<uint16_t>{array.count}) return false;
    if (!ElementFitsType(block->elementType(), block->elementSize)) return false;
    const size_t size = BlockBytes(dimensions, array.count, block->elementSize);
    return block->isHuge == (size > kLargestPlainBlock ? 1 : 0) && IsUsableBlockRange(block, size);
}

ArrayBlock* AllocateArray(moxHeapObject& heap, const ArrayShape& shape, uint32_t owner) noexcept {
    const std::optional<uint16_t> count = CountElements(shape.bounds);
    if (!count) return nullptr;
    const size_t size = BlockBytes(shape.bounds.size(), *count, shape.elementSize);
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
