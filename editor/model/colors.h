// The five pairs of colours that lines are painted with, chosen from a palette of sixteen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/model/line_store.h"

namespace kx::editor {

inline constexpr int kPaletteSize = 16;
inline constexpr int kColorItemCount = 5;

/// As 0xRRGGBB. An index outside the palette counts as 0.
uint32_t PaletteColor(int index);

/// Two indices into the palette.
struct ColorItem {
    int foreground;
    int background;

    bool operator==(const ColorItem&) const = default;
};

/// In the order of `LineMark`.
using EditorColors = std::array<ColorItem, kColorItemCount>;

inline constexpr EditorColors kDefaultColors{{{8, 0}, {0, 8}, {0, 3}, {0, 2}, {2, 0}}};

uint32_t ItemForeground(const EditorColors& colors, LineMark item);
uint32_t ItemBackground(const EditorColors& colors, LineMark item);
std::string ItemName(int item);

/// The setting's form is "8,0,0,8,...". Items that it leaves out keep their defaults.
EditorColors ReadEditorColors(std::string_view text);
std::string WriteEditorColors(const EditorColors& colors);

}  // namespace kx::editor
