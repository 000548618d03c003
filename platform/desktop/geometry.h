// Points, sizes and rectangles, and the dialog units in which dialogs are laid out.
#pragma once

#include <cstdint>

namespace kx::platform {

struct Point {
    int x = 0;
    int y = 0;

    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    Size size() const { return {width, height}; }
    bool operator==(const Rect&) const = default;
};

/// value * numerator / denominator, with halves rounded away from zero.
constexpr int MulDiv(int value, int numerator, int denominator) {
    const int64_t product = int64_t{value} * numerator;
    const int64_t half = (denominator < 0 ? -denominator : denominator) / 2;
    return static_cast<int>((product + (product < 0 ? -half : half)) / denominator);
}

/// A font's average character in pixels, which is 4 dialog units wide and 8 high.
struct BaseUnits {
    static constexpr int kUnitsAcross = 4;
    static constexpr int kUnitsDown = 8;

    int width = kUnitsAcross;
    int height = kUnitsDown;

    constexpr int pixelsX(int units) const { return MulDiv(units, width, kUnitsAcross); }
    constexpr int pixelsY(int units) const { return MulDiv(units, height, kUnitsDown); }
    constexpr int unitsX(int pixels) const { return MulDiv(pixels, kUnitsAcross, width); }
    constexpr int unitsY(int pixels) const { return MulDiv(pixels, kUnitsDown, height); }

    constexpr Rect pixels(const Rect& units) const {
        return {pixelsX(units.x), pixelsY(units.y), pixelsX(units.width), pixelsY(units.height)};
    }
};

}  // namespace kx::platform
