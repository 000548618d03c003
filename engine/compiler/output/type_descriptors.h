// Describes the types of a script in its module, so that variables can be set up and released at
// run time and types can be compared across modules. Each type is described once, on first use.
#pragma once

#include <cstdint>

#include "engine/core/values/type_handle.h"

namespace kx {
class moxProcSymbol;
class moxVarSymbol;
}  // namespace kx

namespace kx::compiler {

class moxParser;

/// The index of the type's descriptor; for a class, its number, and the class is marked as used.
/// Afterwards `type.storageFlags` holds the flags that a variable of the type inherits.
uint16_t EmitTypeDescriptor(moxParser& parser, moxProcSymbol& type);

/// `type` as a module stores it: the number of a record, dialog or data type becomes the index of
/// its descriptor, and a class is marked as used. Flags in the type word stay.
TypeHandle StoredType(moxParser& parser, TypeHandle type);

/// Describes an array variable whose elements have the stored number `elementExtra`.
uint16_t EmitArrayDescriptor(moxParser& parser, const moxVarSymbol& array, uint16_t elementExtra);

}  // namespace kx::compiler
