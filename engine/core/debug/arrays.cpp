// The shape and the elements of an array variable, for hosts and debuggers.
#include <kx/debug.h>

#include "engine/core/exports/entries.h"
#include "engine/core/values/array_block.h"
#include "engine/core/values/errors.h"

using namespace kx;

namespace {

ArrayBlock* BlockOf(const MOX_TAGARRAY& array) {
    return PointerAt<ArrayBlock>(array.block);
}

/// The host may hand in any descriptor, and the shape of its block is read by its head.
bool IsSound(const MOX_TAGARRAY& array) {
    return IsSoundArray(*reinterpret_cast<const ArrayDescr*>(&array));
}

std::span<const ArrayBounds> BoundsOf(const MOX_TAGARRAY& array) {
    ArrayBlock* block = BlockOf(array);
    return block ? block->bounds() : std::span<ArrayBounds>{};
}

}  // namespace

MOXSTATUS kx::host::entries::MOXGETARRAYINFO(const MOX_TAGARRAY* array, ArrayInfo* info, int16_t size) {
    if (size != sizeof(ArrayInfo)) return ToStatus(Error::BadArrayInfoSize);
    if (!array || !info) return ToStatus(Error::InvalidProcedureCall);
    *info = {};
    if (!IsSound(*array)) return ToStatus(Error::InvalidProcedureCall);
    if (ArrayBlock* block = BlockOf(*array); block && block->dimensionCount > 0)
        *info = {block->dimensionCount, array->count, block->elementSize, block->elements()};
    return 0;
}

MOXSTATUS kx::host::entries::MOXGETARRAYBOUNDS(const MOX_TAGARRAY* array, MOX_TAGBOUNDS* bounds, int16_t capacity) {
    if (!array || !bounds || !IsSound(*array)) return ToStatus(Error::InvalidProcedureCall);
    const auto shape = BoundsOf(*array);
    if (capacity < std::ssize(shape)) return ToStatus(Error::TooManyDimensions);
    for (const ArrayBounds& dimension : shape) *bounds++ = {dimension.lower, dimension.upper};
    return 0;
}

MOXSTATUS kx::host::entries::MOXGETARRAYELEMENT(const MOX_TAGARRAY* array, const int16_t* indexes, int16_t count,
                                                void** element) {
    if (!array || !indexes || !element || !IsSound(*array)) return ToStatus(Error::InvalidProcedureCall);
    const auto shape = BoundsOf(*array);
    if (count != std::ssize(shape)) return ToStatus(Error::TooManyDimensions);
    if (shape.empty()) return ToStatus(Error::SubscriptOutOfRange);

    size_t position = 0;
    for (size_t i = shape.size(); i-- > 0;) {
        if (indexes[i] < shape[i].lower || indexes[i] > shape[i].upper) return ToStatus(Error::SubscriptOutOfRange);
        position = position * shape[i].extent() + (indexes[i] - shape[i].lower);
    }
    *element = BlockOf(*array)->element(position);
    return 0;
}
