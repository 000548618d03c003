// Characters and words within one line. A character is usually one byte, but a lead byte goes with its trail byte, and
// a well-formed UTF-8 sequence (from a script saved by another program, or from an input method) stays together too.
#pragma once

#include <string>
#include <string_view>

namespace kx::editor {

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

int LengthOf(std::string_view text);
int LeadingBlanks(std::string_view text);

/// The bytes of the character that starts at a column; none at the end of the line.
std::string_view CharacterAt(std::string_view line, int column);

/// The nearest column at or before `column` at which the caret can stand.
int CharacterStart(std::string_view line, int column);

/// The text as Unicode, character by character.
std::string ToDisplayUtf8(std::string_view text);

/// Where Ctrl+Right and Ctrl+Left go.
int NextWordStart(std::string_view line, int column);
int PreviousWordStart(std::string_view line, int column);

/// The ends of what a double click at a column selects.
int WordStart(std::string_view line, int column);
int WordEnd(std::string_view line, int column);

}  // namespace kx::editor
