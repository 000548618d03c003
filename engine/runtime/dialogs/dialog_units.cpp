/*
 * Finds the dialog font, converts definition units to dialog units and computes a dialog's corner
 * in pixels. The conversion goes through pixels, using the metrics of the system font and the
 * dialog font, which are measured once for an instance and kept in its state. kNotGiven passes
 * through it unchanged, because PlaceDialog later takes that value as a request to centre.
 */
#include "engine/runtime/dialogs/dialog_units.h"

#include <algorithm>

#include "engine/core/instance/instance.h"
#include "engine/runtime/dialogs/dialog_description.h"
#include "platform/desktop/desktop.h"

namespace kx::runtime {
namespace {

using platform::BaseUnits;

constexpr int kDefaultPointSize = 8;

struct KnownMetrics {
    std::optional<DialogFontMetrics> value;
};

int16_t Convert(int16_t value, int systemSize, int definitionUnits, int bias, int dialogSize, int dialogUnits) {
    if (value == kNotGiven) return value;
    // Both divisions truncate, so each adds something first. Across, a bias of 2 in 8 rounds up
    // from six eighths; down, 6 in 12 rounds up from a half. With value 100, sizes 8 and 6, 8
    // definition units, bias 2 and 4 dialog units, pixels is 802 / 8 = 100 and the result 403 / 6
    // = 67.
    const int pixels = (value * systemSize + bias) / definitionUnits;
    return static_cast<int16_t>((pixels * dialogUnits + dialogSize / 2) / dialogSize);
}

int DialogUnitsToPixelsX(int x, BaseUnits units) {
    return x * units.width / BaseUnits::kUnitsAcross;
}

int DialogUnitsToPixelsY(int y, BaseUnits units) {
    return y * units.height / BaseUnits::kUnitsDown;
}

/// On one axis. What is larger than the screen is moved until it covers it.
int KeepOnScreen(int start, int length, int screenStart, int screenLength) {
    const int flushWithEnd = screenStart + screenLength - length;
    // std::clamp needs its bounds in order, and they swap when the dialog is longer than the
    // screen. On a screen from 0 to 1000, a length of 300 allows 0 to 700, and a length of 1200
    // allows -200 to 0.
    return std::clamp(start, std::min(screenStart, flushWithEnd), std::max(screenStart, flushWithEnd));
}

}  // namespace

platform::FontChoice DialogFontOf(Instance& instance) {
    const int size = instance.texts.settings().fontSize;
    return {instance.texts.get(TextId::DialogFontFace), size > 0 ? size : kDefaultPointSize};
}

// Works in place, so a pair must be converted only once.
void ConvertDefinitionUnits(const DialogFontMetrics& metrics, int16_t& x, int16_t& y) {
    x = Convert(x, metrics.system.width, 8, 2, metrics.dialog.width, BaseUnits::kUnitsAcross);
    y = Convert(y, metrics.system.height, 12, 6, metrics.dialog.height, BaseUnits::kUnitsDown);
}

void ConvertDefinitionUnits(Instance& instance, int16_t& x, int16_t& y) {
    std::optional<DialogFontMetrics>& metrics = instance.state<KnownMetrics>().value;
    // The desktop is opened only while the metrics are unknown. If that fails, they stay empty and
    // the next call tries again.
    if (platform::Desktop* desktop = metrics ? nullptr : platform::OpenDesktop())
        metrics = {desktop->systemBaseUnits(), desktop->baseUnits(DialogFontOf(instance))};
    // Without a display the numbers may stay as they are: nothing will be shown.
    if (metrics) ConvertDefinitionUnits(*metrics, x, y);
}

platform::Point PlaceDialog(platform::Point position, BaseUnits units, platform::Size size, const platform::Rect& area,
                            const platform::Rect& screen) {
    const bool centresAcross = position.x == kNotGiven;
    // Without an x the y is ignored, and the dialog is centred both ways.
    const bool centresDown = centresAcross || position.y == kNotGiven;
    // Positions count from the area's corner: in an area at 100 that is 800 wide, a centred dialog
    // of 300 starts at 100 + 250 = 350. The limits applied afterwards are the screen's, not the
    // area's.
    const int x = area.x + (centresAcross ? (area.width - size.width) / 2 : DialogUnitsToPixelsX(position.x, units));
    const int y = area.y + (centresDown ? (area.height - size.height) / 2 : DialogUnitsToPixelsY(position.y, units));
    return {KeepOnScreen(x, size.width, screen.x, screen.width), KeepOnScreen(y, size.height, screen.y, screen.height)};
}

}  // namespace kx::runtime
