// The Color dialog, in which each kind of line gets its two colours from a grid of sixteen.
#pragma once

#include "editor/model/colors.h"

class QWidget;

namespace kx::editor {

/// Changes `colors` only when the user confirms.
void ColorDlgProc(QWidget* parent, EditorColors& colors);

}  // namespace kx::editor
