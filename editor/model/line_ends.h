// The line ends of a file: which of CR LF, LF and CR it uses, and whether its last line has one.
//
// The editor keeps a line's text without its end, and writes a file back with the ends it was read with, so that
// saving what was not edited gives the same bytes.
#pragma once

#include <string_view>

namespace kx::editor {

enum class LineEnd { CrLf, Lf, Cr };

struct LineEnds {
    LineEnd style = LineEnd::CrLf;
    bool endsLastLine = true;

    bool operator==(const LineEnds&) const = default;
};

/// The first line end of the text gives the style; a text with none has CR LF, and a last line without an end.
LineEnds LineEndsOf(std::string_view text);
std::string_view SpellingOf(LineEnd end);

}  // namespace kx::editor
