// Where the edit control's text lies in its window: the font's measures, the scroll position, and the conversions
// between columns and pixels.
#pragma once

#include <functional>
#include <string_view>

#include "platform/text/utf8.h"

namespace kx::editor {

struct FontMeasures {
    int lineHeight = 16;
    double averageWidth = 8;
    /// Of one character, given as its bytes.
    std::function<double(std::string_view)> widthOf = [](std::string_view) { return 8.0; };
};

/// 0 or less gives 8, and more than 32 gives 32.
int ClampTabSize(int size);

struct LeditLayout {
    static constexpr int kLeftMargin = 4;

    FontMeasures font;
    int width = 640;
    int height = 400;
    int tabSize = 8;
    int topLine = 0;
    int firstColumn = 0;
    platform::TextReading reading = platform::TextReading::CodePage;  ///< That of the text laid out.

    int fullRows() const { return height / font.lineHeight; }
    int pageLines() const;
    int pageColumns() const;

    /// The offset behind a character that starts at `offset`. Offsets count from the start of the line.
    double advance(double offset, std::string_view character) const;
    double offsetOf(std::string_view line, int column) const;
    /// The column whose place is nearest to an offset.
    int columnAt(std::string_view line, double offset) const;

    /// The window's x of offset 0.
    double origin() const { return kLeftMargin - firstColumn * font.averageWidth; }
    int yOf(int line) const { return (line - topLine) * font.lineHeight; }
    /// Not limited to the lines that exist.
    int lineAt(int y) const;

    /// The scroll positions that bring a line, or an offset, into view.
    int topLineShowing(int line) const;
    int firstColumnShowing(double offset) const;
};

}  // namespace kx::editor
