// The host's window as a dialog's owner, which takes no input while the dialog is on the screen. A Qt host's own
// widget is kept from it by Qt; a window that another toolkit or program made is kept from it at the X server.
#pragma once

#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>

#include "platform/desktop/geometry.h"
#include "platform/desktop/qt/foreign_owner.h"

namespace kx::platform {

class WindowSystem;

class OwnerWindow final : QObject {
public:
    /// `id` may be 0, and `windowSystem` null. `front` gives the dialog that should have the keyboard, which is this
    /// one's, or one that stays in front of it.
    OwnerWindow(uintptr_t id, WindowSystem* windowSystem, QWidget& dialog, std::function<QWidget*()> front);

    std::optional<Rect> area() const;

    /// Has the dialog, which is still hidden, stay in front of this window.
    void adoptDialog();
    void setUsable(bool usable);
    void setDialogShown(bool shown);
    void activate();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateShield();

    uintptr_t id_;
    WindowSystem* windowSystem_;
    QPointer<QWidget> dialog_;
    std::function<QWidget*()> front_;
    QPointer<QWidget> widget_;
    std::unique_ptr<QWindow> foreign_;
    std::unique_ptr<ForeignOwnerShield> shield_;
    bool isUsable_ = false;
    bool isDialogShown_ = false;
};

}  // namespace kx::platform
