// What other opcodes share with those of variants.
#pragma once

#include "engine/core/interpreter/step.h"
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

/// CVT_STR_V: a Variant temporary with a copy of a String.
void StringToVariant(const Step* step, std::byte* frame, std::byte* top, moxThread& thread);
/// The same as a look at the String's text, for a reader that takes lent text (Variant::ofLentText).
void LendTextToVariant(const Step* step, std::byte* frame, std::byte* top, moxThread& thread);

/// Gives a variable its own copy of `value`, which may be a look at the variable itself. Raises.
void AssignVariant(moxThread& thread, Variant& variable, const Variant& value);

}  // namespace kx::interpreter
