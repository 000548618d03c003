// One walk over variables, record members and array elements that sets up, copies or releases whatever they own.
// Releasing leaves each value empty, so releasing twice, or after a failed set-up, is harmless.
#pragma once

#include <kx/values.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/modules/module_format.h"
#include "engine/core/values/array_block.h"
#include "engine/core/values/errors.h"

namespace kx {

class Instance;
class MOXCONTEXT;
struct ModuleRecord;

/// What a walk does. An entry is visited only if its storage flags hold all of the mode's bits.
enum class WalkMode : uint16_t {
    /// On zeroed storage: allocates arrays, sets class words, creates automatic objects and data-type values.
    Initialise = storage_flag::kInitialise,
    InitialiseLocals = storage_flag::kInitialise | storage_flag::kAutomatic,
    /// Frees strings, arrays and dialog descriptions; releases objects and data-type values.
    Release = storage_flag::kRelease,
    ReleaseLocals = storage_flag::kRelease | storage_flag::kAutomatic,
    /// After a byte-wise copy: gives the copy its own strings and arrays, and its own references on objects.
    CopyFixUp = storage_flag::kCopyFixUp,
    /// Only the objects' share of Initialise.
    ClassWords = storage_flag::kClassWord,
};

/// What the numbers in a module's, or the Globals', types refer to.
struct TypeScope {
    /// The owner of arrays whose element types are those of the Globals.
    static constexpr uint32_t kGlobalOwner = 0;

    std::span<const TypeDescriptor> types;
    std::span<const uint16_t> classMap;  ///< To the instance's class numbers; empty when they are those already.
    std::span<void* const> routines;     ///< What the entry points of extension types index.
    uint32_t owner = kGlobalOwner;       ///< Written into array blocks.
};

TypeScope ScopeOf(const ModuleRecord& module);

/// The scope of an array's element type, found by the block's owner. An object element type needs none: a block
/// holds the instance's class number.
TypeScope ScopeOf(Instance& instance, const ArrayBlock& block);

// Each walk returns 7 when memory ran out, else the error that a host routine posted, which it takes off the context.
// Memory comes from the context's heap.

/// Walks a procedure's locals, or the variables of a module or an object. Strings, arrays and dialog handles lie in
/// `descriptorArea`, the rest in `storage`.
[[nodiscard]] Error WalkVariables(MOXCONTEXT& context, const TypeScope& scope, const VariableTable& variables,
                                  void* storage, void* descriptorArea, WalkMode mode);

/// Walks one variable that lies at `address`, such as a Global.
[[nodiscard]] Error WalkVariable(MOXCONTEXT& context, const TypeScope& scope, const VarEntry& variable, void* address,
                                 WalkMode mode);

/// Walks the members of one record.
[[nodiscard]] Error WalkRecord(MOXCONTEXT& context, const TypeScope& scope, const TypeDescriptor& type, void* record,
                               WalkMode mode);

/// Walks the elements of an array from `firstIndex` on. The block itself stays.
[[nodiscard]] Error WalkArrayVariable(MOXCONTEXT& context, const ArrayDescr& array, WalkMode mode,
                                      size_t firstIndex = 0);

/// Calls the first service routine of a registered data type; `action` is made of MOX_ADT_ bits.
int16_t CallDataTypeRoutine(void* routine, int action, void* value, int32_t argument);

}  // namespace kx
