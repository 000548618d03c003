// The expressions that have a syntax of their own: New, TypeOf, Is, Len, Abs, the array bounds, and keyword functions.
#pragma once

#include <string_view>

#include "engine/compiler/codegen/calls.h"
#include "engine/compiler/codegen/parser_value.h"

namespace kx::compiler {

ParserValue CompileNew(moxParser& parser, std::string_view className);
/// `TypeOf operand Is className`; the operand is an unresolved reference.
ParserValue CompileTypeOf(moxParser& parser, ParserValue operand, std::string_view className);
/// `left Is right`; each is a literal, or a reference resolved as an object.
ParserValue CompileObjectComparison(moxParser& parser, ParserValue left, ParserValue right);

/// Calls the function `name`, in its "$" form if `stringSuffix` is set.
ParserValue CompileNamedCall(moxParser& parser, std::string_view name, bool stringSuffix, ListNode* arguments);
ParserValue CompileLen(moxParser& parser, ParserValue operand);
ParserValue CompileAbs(moxParser& parser, ListNode* arguments);
/// UBound or LBound of a resolved reference. The dimension is an Integer, or null for the first.
ParserValue CompileBoundCall(moxParser& parser, BuiltinId builtin, ParserValue array, ExpressionNode* dimension);

/// Replaces a reference that could not be resolved by an Integer, so that the statement can be compiled on.
void MakeErrorValue(moxParser& parser, ParserValue& value);

}  // namespace kx::compiler
