// Characters and words within one line of a document. A document is in the code page or in UTF-8 throughout
// (DocumentReading), and each line is read as its document is: byte by byte in the code page, but for a lead byte that
// goes with its trail byte, and character by character in UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/utf8.h"

namespace kx::editor {

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

using platform::TextReading;

int LengthOf(std::string_view text);
int LeadingBlanks(std::string_view text);

/// The bytes of the character that starts at a column; none at the end of the line.
std::string_view CharacterAt(std::string_view line, int column, TextReading reading);

/// The nearest column at or before `column` at which the caret can stand.
int CharacterStart(std::string_view line, int column, TextReading reading);

/// The text as Unicode, character by character.
std::string ToDisplayUtf8(std::string_view text, TextReading reading);

/// Where Ctrl+Right and Ctrl+Left go.
int NextWordStart(std::string_view line, int column, TextReading reading);
int PreviousWordStart(std::string_view line, int column, TextReading reading);

/// The ends of what a double click at a column selects.
int WordStart(std::string_view line, int column, TextReading reading);
int WordEnd(std::string_view line, int column, TextReading reading);

}  // namespace kx::editor
