// The dialogs in which an object's caption, name and other settings are edited.
#pragma once

#include "dialog_editor/model/control_list.h"

class QWidget;

namespace kx::dialog_editor {

/// Runs the dialog for `object`, one of `objects`, and says whether it ended with OK. Only then is anything changed.
bool EditProperties(QWidget* parent, const std::string& helpFile, CDlgControl& object, CControlList& objects);

}  // namespace kx::dialog_editor
