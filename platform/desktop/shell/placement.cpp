#include "platform/desktop/shell/placement.h"

#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <charconv>
#include <cstdint>

namespace kx::platform {

namespace {

constexpr int kHidden = 0;
constexpr int kCornerInset = 5;

bool CanBeReached(const QRect& window) {
    return QGuiApplication::screenAt(window.topLeft() + QPoint{kCornerInset, kCornerInset}) ||
           QGuiApplication::screenAt({window.x() + window.width() - kCornerInset, window.y() + kCornerInset});
}

}  // namespace

std::optional<WindowPlacement> ParsePlacement(std::string_view text) {
    std::array<int16_t, 5> fields{};
    for (int16_t& field : fields) {
        text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
        if (std::from_chars(text.data(), text.data() + text.size(), field).ec != std::errc{}) return std::nullopt;
        const size_t comma = text.find(',');
        text.remove_prefix(comma == text.npos ? text.size() : comma + 1);
    }
    const auto [show, left, top, width, height] = fields;
    WindowPlacement placement{static_cast<ShowCommand>(show), {left, top, width, height}};
    if (show == kHidden || placement.normal.isEmpty() || !CanBeReached(placement.normal)) return std::nullopt;
    if (placement.show != ShowCommand::Minimized && placement.show != ShowCommand::Maximized) {
        placement.show = ShowCommand::Normal;
    }
    return placement;
}

std::string FormatPlacement(const WindowPlacement& placement) {
    const QRect& normal = placement.normal;
    std::string text = std::to_string(static_cast<int>(placement.show));
    for (const int field : {normal.x(), normal.y(), normal.width(), normal.height()}) {
        text += "," + std::to_string(field);
    }
    return text;
}

WindowPlacement PlacementOf(const QWidget& window) {
    if (window.isMinimized()) return {ShowCommand::Minimized, window.normalGeometry()};
    if (window.isMaximized()) return {ShowCommand::Maximized, window.normalGeometry()};
    return {ShowCommand::Normal, window.geometry()};
}

void ApplyPlacement(QWidget& window, const WindowPlacement& placement) {
    window.setGeometry(placement.normal);
    if (placement.show == ShowCommand::Minimized) window.setWindowState(Qt::WindowMinimized);
    if (placement.show == ShowCommand::Maximized) window.setWindowState(Qt::WindowMaximized);
}

void RaiseWindow(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace kx::platform
