// Numeric literals. The type of one without a suffix goes by its text, leading zeros included, and not by its value.
#pragma once

#include "engine/compiler/codegen/parser_value.h"
#include "engine/core/values/errors.h"

namespace kx::compiler {

struct NumberLiteral {
    const char* end;
    ParserValue value;  ///< Zero if there is an error.
    Error error = Error::None;
};

/// Whether a literal begins at `text`, which ends in a character that is part of none.
bool StartsNumber(const char* text);

NumberLiteral ReadNumberLiteral(const char* text);

}  // namespace kx::compiler
