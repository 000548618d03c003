/*
 * Finds the style of a text's line ends from the first CR or LF alone, and gives the characters
 * for a style; "a\nb\r\n" thus counts as LF, although its last line ends in CR LF.
 */
#include "editor/model/line_ends.h"

namespace kx::editor {

LineEnds LineEndsOf(std::string_view text) {
    const size_t first = text.find_first_of("\r\n");
    if (first == text.npos) return {.style = LineEnd::CrLf, .endsLastLine = false};
    LineEnd style = LineEnd::Lf;
    if (text[first] == '\r') style = text.substr(first).starts_with("\r\n") ? LineEnd::CrLf : LineEnd::Cr;
    return {.style = style, .endsLastLine = text.ends_with('\n') || text.ends_with('\r')};
}

std::string_view SpellingOf(LineEnd end) {
    switch (end) {
        case LineEnd::Lf: return "\n";
        case LineEnd::Cr: return "\r";
        case LineEnd::CrLf: break;
    }
    return "\r\n";
}

}  // namespace kx::editor
