/*
 * Keeps a dialog in front of its owner and keeps input from the owner until that is usable again.
 * The constructor resolves the owner's id to a Qt widget of this process if it can; otherwise the
 * id is treated as a foreign window. Event filters then hold input back from a widget, and a
 * shield from a foreign window. Neither is in place until adoptDialog() has run.
 */
#include "platform/desktop/qt/owner_window.h"

#include <QGuiApplication>

#include "platform/desktop/window_system.h"

namespace kx::platform {

OwnerWindow::OwnerWindow(uintptr_t id, WindowSystem* windowSystem, QWidget& dialog, std::function<QWidget*()> front)
    : id_(id), windowSystem_(windowSystem), dialog_(&dialog), front_(std::move(front)) {
    // The id may be that of a child widget, so its top-level window is taken as the owner.
    if (const QWidget* found = id ? QWidget::find(id) : nullptr) widget_ = found->window();
}

std::optional<Rect> OwnerWindow::area() const {
    QRect area;
    if (widget_) {
        if (widget_->isVisible() && !widget_->isMinimized()) area = widget_->frameGeometry();
    } else if (const auto pixels = id_ && windowSystem_ ? windowSystem_->areaOf(id_) : std::nullopt) {
        // The window system answers in device pixels: at a ratio of 2, a window 800 wide at x 200
        // becomes 400 wide at x 100.
        const qreal scale = qGuiApp->devicePixelRatio();
        area = {QPoint{pixels->x, pixels->y} / scale, QSize{pixels->width, pixels->height} / scale};
    }
    // A hidden or minimised widget, a zero id and a missing window system all end here with an
    // empty rectangle.
    if (area.isEmpty()) return std::nullopt;
    return Rect{area.x(), area.y(), area.width(), area.height()};
}

void OwnerWindow::adoptDialog() {
    if (widget_ && widget_->windowHandle()) {
        dialog_->windowHandle()->setTransientParent(widget_->windowHandle());
        widget_->windowHandle()->installEventFilter(this);
        widget_->installEventFilter(this);
    } else if (area() && QGuiApplication::platformName() == "xcb") {
        foreign_.reset(QWindow::fromWinId(id_));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->windowHandle()->setTransientParent(foreign_.get());
        shield_ = std::make_unique<ForeignOwnerShield>(static_cast<uint32_t>(id_), front_);
        // The flags may have been set before there was a shield, so they are applied now.
        updateShield();
    }
}

void OwnerWindow::setUsable(bool usable) {
    isUsable_ = usable;
    updateShield();
}

void OwnerWindow::setDialogShown(bool shown) {
    isDialogShown_ = shown;
    updateShield();
}

void OwnerWindow::updateShield() {
    if (shield_) shield_->setUp(isDialogShown_ && !isUsable_);
}

void OwnerWindow::activate() {
    if (widget_) {
        widget_->activateWindow();
    } else if (foreign_ && windowSystem_) {
        windowSystem_->activate(static_cast<DesktopWindow>(id_));
    }
}

bool OwnerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (isUsable_ || !dialog_ || !dialog_->isVisible()) return false;
    // Only the widget hears whether a close is the user's or the host's own code's; the window hears the input.
    if ((watched == widget_) != (event->type() == QEvent::Close)) return false;
    switch (event->type()) {
        case QEvent::Close:
            // As with a modal dialog of the toolkit's own, the host's code may close its window; only the user may not.
            if (!event->spontaneous()) return false;
            [[fallthrough]];
        case QEvent::MouseButtonPress:
            dialog_->activateWindow();
            event->ignore();
            return true;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        // Accepting a ShortcutOverride claims the key, so that it sets off none of the host's
        // shortcuts.
        case QEvent::Wheel: event->accept(); return true;
        default: return false;
    }
}

}  // namespace kx::platform
