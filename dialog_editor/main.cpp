// KXDG220E [HELP-FILE]: the dialog editor.
#include "dialog_editor/ui/run.h"

int main(int argc, char** argv) {
    return kx::dialog_editor::RunDialogEditor(argc, argv);
}
