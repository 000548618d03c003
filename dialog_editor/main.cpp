// KXDG220E [HELP-FILE]: the dialog editor.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialog_editor/ui/run.h"
#include "platform/desktop/screen.h"

namespace {

constexpr char kUsage[] =
    "usage: KXDG220E [HELP-FILE]   the dialog editor; its Help menu opens the HTML page HELP-FILE\n"
    "       KXDG220E --help | --version\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered on the terminal, before a display is needed.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return std::fputs(kUsage, stdout) < 0;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return std::puts("KXDG220E " KX_VERSION) < 0;
    // A save that outgrows the user's limit on file sizes is a write that fails, and is reported as any other: it does
    // not end the editor with the file half written and the unsaved work lost.
    std::signal(SIGXFSZ, SIG_IGN);
    // The toolkit would abort without a display, and a window that nobody sees would never be closed.
    if (kx::platform::FindScreen() == kx::platform::Screen::None) {
        std::fputs("KXDG220E: there is no display to show its window on\n", stderr);
        std::fputs(kUsage, stderr);
        return EXIT_FAILURE;
    }
    return kx::dialog_editor::RunDialogEditor(argc, argv);
}
