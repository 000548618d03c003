// The About box.
#pragma once

class QWidget;

namespace kx::dialog_editor {

void ShowAboutBox(QWidget* parent);

}  // namespace kx::dialog_editor
