// Numbers and strings as a dialog definition spells them. Each function takes its literal off the front of `rest`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dialog_editor/model/parse_errors.h"

namespace kx::dialog_editor {

/// Blanks within a line. A carriage return is one, so that either kind of line end reads the same.
inline constexpr std::string_view kBlanks = " \t\f\r";

std::string_view WithoutLeadingBlanks(std::string_view text);
std::string_view WithoutTrailingBlanks(std::string_view text);

struct NumberLiteral {
    int32_t value = 0;  ///< without its fraction
    std::vector<ParseCode> errors;
};

/// Nothing, and `rest` stays, when no number starts there.
std::optional<NumberLiteral> TakeNumber(std::string_view& rest);

struct StringLiteral {
    std::string text;
    bool isClosed = false;  ///< It did not run into the end of its line.
    bool hasInvalidEscape = false;
};

/// `rest` starts with the quotation mark. With `escapes` a backslash starts an escape; without, "" is a quotation mark.
StringLiteral TakeString(std::string_view& rest, bool escapes);

/// The text that `source` stands for, if it is two or more strings and calls of Chr$ joined by "+" or "&".
std::optional<std::string> FoldConcatenation(std::string_view source, bool escapes);

}  // namespace kx::dialog_editor
