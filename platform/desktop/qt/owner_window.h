// The host's window as a dialog's owner. A Qt host's own widget can be kept from input and let go again at will; for
// any other window we can only tell the window manager that the dialog is modal.
#pragma once

#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <optional>

#include "platform/desktop/geometry.h"

namespace kx::platform {

class WindowSystem;

class OwnerWindow final : QObject {
public:
    /// `id` may be 0, and `windowSystem` null.
    OwnerWindow(uintptr_t id, WindowSystem* windowSystem, QWidget& dialog);

    std::optional<Rect> area() const;

    /// Has the dialog, which is still hidden, stay in front of this window.
    void adoptDialog();
    void setUsable(bool usable) { isUsable_ = usable; }
    void activate();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    uintptr_t id_;
    WindowSystem* windowSystem_;
    QPointer<QWidget> dialog_;
    QPointer<QWidget> widget_;
    std::unique_ptr<QWindow> foreign_;
    bool isUsable_ = false;
};

}  // namespace kx::platform
