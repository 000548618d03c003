// String literals, with a doubled quote for a quote or, after '$CSTRINGS, with backslash escapes.
#pragma once

#include <string>

namespace kx::compiler {

class Diagnostics;

enum class Escapes : bool { Off, On };

/// Reads the literal whose opening quote stands before `text` into `value`, and gives its end.
/// One that is too long, or that the line ends, is reported and gives what there is of it.
const char* ReadStringLiteral(const char* text, Escapes escapes, std::string& value, Diagnostics& diagnostics);

}  // namespace kx::compiler
