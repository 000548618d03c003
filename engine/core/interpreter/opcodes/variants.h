// What other opcodes share with those of variants.
#pragma once

#include "engine/core/values/operator_table.h"
#include "engine/core/values/variant.h"

namespace kx {
class moxThread;
}

namespace kx::interpreter {

/// `left` operator `right`, under the running module's Option Compare. The result owns its string. Raises.
Variant Calculate(moxThread& thread, Operator which, const Variant& left, const Variant& right);

/// What a variant is as `type`. The result owns its string. Raises.
Variant Converted(moxThread& thread, const Variant& source, VarType type);

/// Gives a variable its own copy of `value`, which may be a look at the variable itself. Raises.
void AssignVariant(moxThread& thread, Variant& variable, const Variant& value);

}  // namespace kx::interpreter
