#include "platform/desktop/screen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/desktop/window_system.h"

namespace kx::platform {

namespace {

/// The toolkit's choices in turn, as in "offscreen", "wayland;xcb" or "vnc:size=800x600".
std::string_view ToolkitPlatformChoices() {
    const char* variable = std::getenv("QT_QPA_PLATFORM");
    return variable ? variable : "";
}

/// The platform of one choice, without its settings.
std::string_view PlatformOf(std::string_view choice) {
    return choice.substr(0, choice.find(':'));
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
    const std::string_view choices = ToolkitPlatformChoices();
    return ShowsNothing(PlatformOf(choices.substr(0, choices.find(';'))));
}

bool IsToldToShowNothingOn(std::string_view platform) {
    if (!ShowsNothing(platform)) return false;
    std::string_view choices = ToolkitPlatformChoices();
    while (!choices.empty()) {
        const size_t end = std::min(choices.find(';'), choices.size());
        if (PlatformOf(choices.substr(0, end)) == platform) return true;
        choices.remove_prefix(std::min(end + 1, choices.size()));
    }
    return false;
}

Screen FindScreen() {
    if (IsToldToShowNothing()) return Screen::None;
    if (OpenWindowSystem()) return Screen::X11;
    return HasWaylandDisplay() ? Screen::Wayland : Screen::None;
}

}  // namespace kx::platform
