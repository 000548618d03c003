// Whether a window of ours can be seen by someone. Boxes, dialogs and the editors wait for a user, and a window that
// nobody sees would keep them waiting for ever. Found without loading a toolkit.
#pragma once

namespace kx::platform {

enum class Screen { None, X11, Wayland };

/// X11 comes before Wayland, where a window can neither place itself nor belong to another program's. None when
/// neither answers, and when the environment sends the toolkit where nothing is shown, as jobs without a display do
/// with QT_QPA_PLATFORM=offscreen.
Screen FindScreen();

}  // namespace kx::platform
