// Where a window was, kept in the settings as "show,left,top,width,height".
#pragma once

#include <QRect>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace kx::platform {

enum class ShowCommand { Normal = 1, Minimized = 2, Maximized = 3 };

struct WindowPlacement {
    ShowCommand show = ShowCommand::Normal;
    QRect normal;  ///< The window without its frame, while it is neither minimised nor maximised.
};

/// Nothing when the text is malformed, or the window would be hidden, empty or have both top corners off screen.
std::optional<WindowPlacement> ParsePlacement(std::string_view text);
std::string FormatPlacement(const WindowPlacement& placement);

WindowPlacement PlacementOf(const QWidget& window);

/// Places a window that is about to be shown.
void ApplyPlacement(QWidget& window, const WindowPlacement& placement);

/// Restores a minimised window, and asks the window manager to bring it to the front.
void RaiseWindow(QWidget& window);

}  // namespace kx::platform
