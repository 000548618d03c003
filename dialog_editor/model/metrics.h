// What the model needs to know of the screen, and the conversion between pixels and dialog units.
#pragma once

#include "dialog_editor/model/geometry.h"

namespace kx::dialog_editor {

inline constexpr int kSizingFrame = 4;
inline constexpr int kDialogFrame = 4;
inline constexpr int kScrollBar = 16;
inline constexpr int kBorder = 1;

/// All in pixels.
struct Metrics {
    platform::BaseUnits character;  ///< the design font's average one
    int externalLeading = 0;
    int checkMarkWidth = 0;
    int captionHeight = 0;
    int closedComboHeight = 0;

    Size DlgUnitsToPixels(Size units) const {
        return {character.pixelsX(units.width), character.pixelsY(units.height)};
    }
    Size PixelsToDlgUnits(Size pixels) const {
        return {character.unitsX(pixels.width), character.unitsY(pixels.height)};
    }

    /// As in a running dialog, the corner and the size are converted apart: a size does not depend on where it lies.
    Rect DlgUnitsToPixels(const Rect& units) const {
        return Rect::At({character.pixelsX(units.left), character.pixelsY(units.top)}, DlgUnitsToPixels(units.size()));
    }
    Rect PixelsToDlgUnits(const Rect& pixels) const {
        return Rect::At({character.unitsX(pixels.left), character.unitsY(pixels.top)}, PixelsToDlgUnits(pixels.size()));
    }
};

}  // namespace kx::dialog_editor
