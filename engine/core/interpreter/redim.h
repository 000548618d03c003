// ReDim and Erase.
//
// P-code keeps the addresses of elements on the stack: as arguments by reference, as the counter of a loop. A block
// that such an address may still point into is not freed when its array lets go of it, but retired: emptied, and kept
// until no frame can reach it.
#pragma once

#include <span>

#include "engine/core/values/array_block.h"
#include "engine/core/values/context.h"

namespace kx {

/// Gives a dynamic array new bounds. A failure to allocate leaves it as it was.
Error RedimArray(Context& context, ArrayDescr& array, std::span<const ArrayBounds> bounds, bool preserve);

/// Empties the elements of a fixed array, and takes a dynamic array's dimensions away.
Error EraseArray(Context& context, ArrayDescr& array);

/// Frees the retired blocks that no frame points into any more.
void FreeRetiredArrays(Context& context);

}  // namespace kx
