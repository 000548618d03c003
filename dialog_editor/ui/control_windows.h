// The widgets that show a design's controls. They are those of a running dialog, in its font, but take no input.
#pragma once

#include "dialog_editor/model/control.h"

class QWidget;

namespace kx::dialog_editor {

/// The measures of the dialog font, and of the style and font in which `view` is drawn.
Metrics MeasureMetrics(const QWidget& view);

/// A window for `control`, inside `parent`, which must outlive it. A picture is read here and not again.
std::unique_ptr<ControlWindow> CreateControlWindow(const CDlgControl& control, QWidget* parent);

}  // namespace kx::dialog_editor
