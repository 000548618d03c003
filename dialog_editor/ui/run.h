// The dialog editor as a program.
#pragma once

namespace kx::dialog_editor {

/// Runs the editor until it is closed, and gives the exit status.
int RunDialogEditor(int argc, char** argv);

}  // namespace kx::dialog_editor
