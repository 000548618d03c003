#include "platform/desktop/screen.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/desktop/window_system.h"

namespace kx::platform {

namespace {

/// The toolkit's first choice, as in "offscreen", "wayland;xcb" or "vnc:size=800x600".
std::string_view ChosenToolkitPlatform() {
    const char* variable = std::getenv("QT_QPA_PLATFORM");
    const std::string_view choices = variable ? variable : "";
    return choices.substr(0, choices.find_first_of(";:"));
}

bool HasWaylandDisplay() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display) return false;
    std::string path = display;
    if (!path.starts_with('/')) {
        const char* folder = std::getenv("XDG_RUNTIME_DIR");
        if (!folder || !*folder) return false;
        path = std::string{folder}.append("/").append(display);
    }
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

}  // namespace

bool IsToldToShowNothing() {
    return ShowsNothing(ChosenToolkitPlatform());
}

Screen FindScreen() {
    if (IsToldToShowNothing()) return Screen::None;
    if (OpenWindowSystem()) return Screen::X11;
    return HasWaylandDisplay() ? Screen::Wayland : Screen::None;
}

}  // namespace kx::platform
