// Whether a window of ours can be seen by someone. Boxes, dialogs and the editors wait for a user, and a window that
// nobody sees would keep them waiting for ever. Found without loading a toolkit.
#pragma once

#include <string_view>

namespace kx::platform {

enum class Screen { None, X11, Wayland };

/// Whether the toolkit's platform of that name draws into memory alone.
inline bool ShowsNothing(std::string_view platform) {
    return platform == "offscreen" || platform == "minimal";
}

/// Whether QT_QPA_PLATFORM sends the toolkit to such a platform first.
bool IsToldToShowNothing();

/// Whether `platform` draws into memory alone and QT_QPA_PLATFORM names it among its choices, first or as a fallback.
bool IsToldToShowNothingOn(std::string_view platform);

/// X11 comes before Wayland, where a window can neither place itself nor belong to another program's. None when
/// neither answers, and when the environment sends the toolkit where nothing is shown, as jobs without a display do
/// with QT_QPA_PLATFORM=offscreen.
Screen FindScreen();

}  // namespace kx::platform
