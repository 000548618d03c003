// The rectangles of a design. They are given by their edges, which is what the user moves; the right and the bottom
// edge lie just outside.
//
// Pixels count from the top left corner of the dialog box's client area, so its own frame lies at negative positions.
#pragma once

#include <algorithm>

#include "platform/desktop/geometry.h"

namespace kx::dialog_editor {

using platform::Point;
using platform::Size;

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static constexpr Rect At(Point corner, Size size) {
        return {corner.x, corner.y, corner.x + size.width, corner.y + size.height};
    }

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr Point corner() const { return {left, top}; }
    constexpr Size size() const { return {width(), height()}; }

    constexpr bool contains(Point point) const {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }
    constexpr bool overlaps(const Rect& other) const {
        return std::max(left, other.left) < std::min(right, other.right) &&
               std::max(top, other.top) < std::min(bottom, other.bottom);
    }

    constexpr Rect movedBy(int x, int y) const { return {left + x, top + y, right + x, bottom + y}; }
    constexpr Rect grownBy(int margin) const { return {left - margin, top - margin, right + margin, bottom + margin}; }
    constexpr Rect unitedWith(const Rect& other) const {
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }

    bool operator==(const Rect&) const = default;
};

/// The grid line at or before `value`, going towards 0; a step of 0 is no grid.
constexpr int OnGrid(int value, int step) {
    return step == 0 ? value : value - value % step;
}

}  // namespace kx::dialog_editor
