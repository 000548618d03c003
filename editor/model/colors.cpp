/*
 * Reads and writes the colour setting as pairs of palette indices, and turns a line's mark into
 * the two colours to paint with. Indices are checked both when read and when looked up, so a bad
 * one still gives a colour.
 */
#include "editor/model/colors.h"

#include <charconv>

#include "editor/model/characters.h"
#include "editor/model/texts.h"

namespace kx::editor {
namespace {

constexpr int kWhite = 0;
constexpr int kBlack = 8;

bool IsInPalette(int index) {
    return index >= 0 && index < kPaletteSize;
}

// A mark beyond the five items is painted as item 0, normal text.
const ColorItem& ItemOf(const EditorColors& colors, LineMark mark) {
    const auto item = static_cast<size_t>(mark);
    return colors[item < colors.size() ? item : 0];
}

// Removes one field and its comma from `text`. An index outside the palette, such as 16, gives
// `fallback`, while a field without a number gives 0. An overflow also leaves `index` at 0, which
// is why the error is checked as well.
int TakeIndex(std::string_view& text, int fallback) {
    int index = 0;
    const auto parsed = std::from_chars(text.data() + LeadingBlanks(text), text.data() + text.size(), index);
    const size_t comma = text.find(',');
    text.remove_prefix(comma == text.npos ? text.size() : comma + 1);
    return IsInPalette(index) && parsed.ec != std::errc::result_out_of_range ? index : fallback;
}

}  // namespace

uint32_t PaletteColor(int index) {
    static constexpr std::array<uint32_t, kPaletteSize> kPalette{
        0xFFFFFF, 0xC0C0C0, 0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00, 0x00FFFF, 0xFF00FF,
        0x000000, 0x808080, 0x800000, 0x000080, 0x008000, 0x808000, 0x008080, 0x800080};
    return kPalette[IsInPalette(index) ? index : 0];
}

uint32_t ItemForeground(const EditorColors& colors, LineMark item) {
    return PaletteColor(ItemOf(colors, item).foreground);
}

uint32_t ItemBackground(const EditorColors& colors, LineMark item) {
    return PaletteColor(ItemOf(colors, item).background);
}

std::string ItemName(int item) {
    static constexpr std::array kNames{TextId::NormalText, TextId::SelectedText, TextId::TracedText, TextId::ErrorText,
                                       TextId::BreakpointText};
    return EditorText(kNames.at(item));
}

EditorColors ReadEditorColors(std::string_view text) {
    EditorColors colors = kDefaultColors;
    // "2,5" sets the first item and leaves four at their defaults. A lone "2" still completes its
    // pair, with background 0.
    for (ColorItem& item : colors) {
        if (text.empty()) break;
        item.foreground = TakeIndex(text, kBlack);
        item.background = TakeIndex(text, kWhite);
    }
    return colors;
}

std::string WriteEditorColors(const EditorColors& colors) {
    std::string text;
    for (const ColorItem& item : colors) {
        text += std::to_string(item.foreground) + ',' + std::to_string(item.background) + ',';
    }
    // Drops the comma after the last number; with five items the text is never empty here.
    text.pop_back();
    return text;
}

}  // namespace kx::editor
