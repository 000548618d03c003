/*
 * Converts between lines, byte columns and pixels for the scroll position and font that the layout
 * holds. offsetOf and columnAt both walk a line from its start by way of advance, which alone
 * knows how wide a tab is, so that the two agree. None of these methods scrolls: those that bring
 * something into view return a position for the caller to set.
 */
#include "editor/model/ledit_layout.h"

#include <algorithm>
#include <cmath>

#include "editor/model/characters.h"

namespace kx::editor {

int ClampTabSize(int size) {
    return size <= 0 ? 8 : std::min(size, 32);
}

int LeditLayout::pageLines() const {
    // One row less than fits, so that a page turn keeps a line of the previous page in view.
    return std::max(fullRows() - 1, 0);
}

int LeditLayout::pageColumns() const {
    return std::max(static_cast<int>(width / font.averageWidth) - 1, 0);
}

double LeditLayout::advance(double offset, std::string_view character) const {
    if (character != "\t") return offset + font.widthOf(character);

    // Widths are fractions, so a sum of them may fall a hair short of the stop that it stands on.
    constexpr double kRoundingSlack = 0.01;
    const double stopWidth = tabSize * font.averageWidth;
    // The next stop strictly behind the offset: with stops of 64, a tab at 60 ends at 64, and one
    // at 64 ends at 128.
    return (std::floor((offset + kRoundingSlack) / stopWidth) + 1) * stopWidth;
}

double LeditLayout::offsetOf(std::string_view line, int column) const {
    double offset = 0;
    for (int at = 0; at < std::min(column, LengthOf(line));) {
        const std::string_view character = CharacterAt(line, at, reading);
        offset = advance(offset, character);
        at += LengthOf(character);
    }
    return offset;
}

int LeditLayout::columnAt(std::string_view line, double offset) const {
    double left = 0;
    int column = 0;
    while (column < LengthOf(line)) {
        const std::string_view character = CharacterAt(line, column, reading);
        const double right = advance(left, character);
        // The left part of a character, half of it or three quarters if it has several bytes,
        // belongs to the column before it.
        const double shareBefore = character.size() > 1 ? 0.75 : 0.5;
        if (offset < left + (right - left) * shareBefore) break;
        left = right;
        column += LengthOf(character);
    }
    return column;
}

int LeditLayout::lineAt(int y) const {
    return topLine + static_cast<int>(std::floor(static_cast<double>(y) / font.lineHeight));
}

int LeditLayout::topLineShowing(int line) const {
    return std::clamp(topLine, line - pageLines(), line);
}

int LeditLayout::firstColumnShowing(double offset) const {
    const double x = origin() + offset;
    const double usableWidth = width - font.averageWidth;
    // Goes a quarter of the window beyond what is needed, so that typing at the edge does not
    // scroll at each character.
    const int step = std::max(static_cast<int>(usableWidth / font.averageWidth) / 4, 1);
    if (x < 0) return firstColumn + static_cast<int>(x / font.averageWidth) - step;
    if (x > usableWidth) return firstColumn + static_cast<int>((x - usableWidth) / font.averageWidth) + step;
    return firstColumn;
}

}  // namespace kx::editor
