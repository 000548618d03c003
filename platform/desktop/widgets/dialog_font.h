// The font of script dialogs and the dialog units that follow from it. Running dialogs and the dialog editor both take
// them from here, so that a design looks as it will run.
#pragma once

#include <QFont>
#include <string_view>

#include "platform/desktop/geometry.h"

namespace kx::platform {

/// The bold font for a face name and size. The defaults are the engine's.
QFont DialogFont(std::string_view face = "Helv", int pointSize = 8);

BaseUnits BaseUnitsOf(const QFont& font);

}  // namespace kx::platform
