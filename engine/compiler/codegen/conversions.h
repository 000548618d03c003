// Implicit conversions: at compile time for constants, by conversion opcodes for everything else.
// A value that needs code must be the last one in the buffer.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/parser_value.h"
#include "engine/core/values/errors.h"

namespace kx {
struct OperatorCell;
}

namespace kx::compiler {

/// The declared type of `value`; of a constant, the type of what it holds.
inline TypeHandle DeclaredTypeOf(const ParserValue& value) {
    return value.flags.constant ? DeclaredTypeOf(value.constant.varType()) : value.type;
}

/// Emits the instruction of an operator or conversion on `operand`, which becomes the result.
void EmitOperatorOpcode(moxParser& parser, ParserValue& operand, const OperatorCell& cell);

/// Converts `value` to a variant type. Reports nothing: the result says why the conversion is not possible.
Error CoerceToVarType(moxParser& parser, ParserValue& value, VarType target);

enum class Coercion { Plain, Condition };

/// Converts `value` to a declared type, loading it first if it is a pending reference. A constant stays one unless the
/// target is Variant. A failure is reported and leaves the zero constant.
void CoerceValue(moxParser& parser, ParserValue& value, TypeHandle target, Coercion use = Coercion::Plain);

/// `CoerceValue` and then `EmitConstant`.
void EmitValueAs(moxParser& parser, ParserValue& value, TypeHandle target);
/// The same for a value that was set aside, whose code is put back first.
void EmitNodeAs(moxParser& parser, ExpressionNode& node, TypeHandle target);

/// The constant `value` as an Integer (a bound, a length, an ordinal); `failure` is reported when it cannot be one.
std::optional<int16_t> ConvertConstant(moxParser& parser, ParserValue value, Error failure);

}  // namespace kx::compiler
