// What the editor reads off the text at the caret: the column for the status bar, and the word that F1 looks up.
#pragma once

#include <string>

#include "editor/model/ledit.h"

namespace kx::editor {

/// From 1. Every tab before the caret counts as a whole tab size.
int DisplayedColumn(const Ledit& edit);

std::string HelpKeyword(const Ledit& edit);

}  // namespace kx::editor
