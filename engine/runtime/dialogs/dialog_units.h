// The dialog font, the units that follow from it, and where on the screen a dialog goes.
#pragma once

#include <cstdint>

#include "platform/desktop/dialog_view.h"

namespace kx {
class Instance;
}

namespace kx::runtime {

platform::FontChoice DialogFontOf(Instance& instance);

struct DialogFontMetrics {
    platform::BaseUnits system;  ///< Definition units are an eighth of this width and a twelfth of this height.
    platform::BaseUnits dialog;
};

/// From the units in which some hosts' scripts define dialogs, to dialog units. kNotGiven stays.
void ConvertDefinitionUnits(const DialogFontMetrics& metrics, int16_t& x, int16_t& y);
void ConvertDefinitionUnits(Instance& instance, int16_t& x, int16_t& y);

/// The corner of a dialog of `size` pixels that asks for a position in `area`, in dialog units or centred. It is moved
/// onto the screen as far as it can be.
platform::Point PlaceDialog(platform::Point position, platform::BaseUnits units, platform::Size size,
                            const platform::Rect& area, const platform::Rect& screen);

}  // namespace kx::runtime
