// KXED220E, the script editor and debugger. A host starts it with KXEDIT.
#include "editor/ui/application.h"

int main(int argc, char** argv) {
    return kx::editor::RunEditor(argc, argv);
}
