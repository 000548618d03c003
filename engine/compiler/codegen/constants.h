// Constant values: how they are made, and how they become code.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/compiler/codegen/parser_value.h"

namespace kx::compiler {

ParserValue MakeIntegerConstant(int16_t number);
ParserValue MakeLongConstant(int32_t number);
ParserValue MakeSingleConstant(float number);
ParserValue MakeDoubleConstant(double number);
/// `scaled` counts ten-thousandths.
ParserValue MakeCurrencyConstant(int64_t scaled);
ParserValue MakeDateConstant(double serial);
ParserValue MakeStringConstant(moxParser& parser, std::string_view text);
ParserValue MakeNullConstant();
ParserValue MakeNothingConstant();
/// A constant with its own copy of `variant`.
ParserValue MakeConstantVariant(moxParser& parser, const Variant& variant);

/// Makes `value` the Long constant 0, which is what a failed expression leaves.
void ResetConstantValue(ParserValue& value);

/// Gives a constant or a pending reference its code, so that the value is on the stack. Other values are there already.
void EmitConstant(moxParser& parser, ParserValue& value);
CodePosition EmitStringConstant(moxParser& parser, std::string_view text);

}  // namespace kx::compiler
