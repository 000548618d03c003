// Operators: folded when the operands are constants, compiled into a method call when one is an object, else into the
// typed opcode of the operator table. A failure is reported and gives the zero constant.
#pragma once

#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/parser_value.h"
#include "engine/core/values/operator_table.h"

namespace kx::compiler {

ParserValue CompileBinaryExpression(moxParser& parser, const OperatorRow& row, ParserValue left, ParserValue right);
/// Unary minus, Not, and the conversion functions from CInt to CStr.
ParserValue CompileUnaryExpression(moxParser& parser, const OperatorRow& row, ParserValue operand);
ParserValue CompileCVar(moxParser& parser, ParserValue operand);
/// `left & right`
ParserValue CompileConcatenation(moxParser& parser, ParserValue left, ParserValue right);
/// `left + right`, which adds or concatenates.
ParserValue CompilePlus(moxParser& parser, ParserValue left, ParserValue right);
/// One test of a Case item. The value is converted to the selector's type.
ParserValue CompileCaseComparison(moxParser& parser, const OperatorRow& row, ParserValue selector, ParserValue value);
ParserValue CompileLike(moxParser& parser, ParserValue text, ParserValue pattern);

/// Whether `value` is an object whose class may define operator methods.
inline bool IsObjectOperand(const ParserValue& value) {
    return !value.flags.lateBound && VarTypeOf(value.type) == VarType::Object && value.type.number != 0;
}
/// Whether `type` is an object of a class that is never read through its default member implicitly.
bool ClassFlag0100(moxParser& parser, TypeHandle type);

}  // namespace kx::compiler
