// KXED220E, the script editor and debugger. A host starts it with KXEDIT.
#include <cstdio>
#include <cstring>

#include "editor/ui/application.h"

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
    return kx::editor::RunEditor(argc, argv);
}
