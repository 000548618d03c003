// KXED220E, the script editor and debugger. A host starts it with KXEDIT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/model/command_line.h"
#include "editor/ui/application.h"
#include "platform/desktop/screen.h"

namespace {

constexpr char kUsage[] =
    "usage: KXED220E [-fFILE]   the script editor and debugger, which a host starts with KXEDIT\n"
    "       KXED220E --help | --version\n"
    "\n"
    "It runs no script itself: the host that starts it runs them, as kxhost edit does.\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered on the terminal, before a display is needed.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return std::fputs(kUsage, stdout) < 0;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return std::puts("KXED220E " KX_VERSION) < 0;
    // A save that outgrows the user's limit on file sizes is a write that fails, and is reported as any other: it does
    // not end the editor with the file half written and the unsaved work lost.
    std::signal(SIGXFSZ, SIG_IGN);
    // The toolkit would abort without a display, and a window that nobody sees would never be closed.
    if (kx::platform::FindScreen() == kx::platform::Screen::None) {
        std::fputs("KXED220E: there is no display to show its window on\n", stderr);
        if (kx::editor::ParseEditorCommandLine({argv + 1, argv + argc}).link == 0) std::fputs(kUsage, stderr);
        return EXIT_FAILURE;
    }
    return kx::editor::RunEditor(argc, argv);
}
