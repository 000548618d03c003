// A dialog as a plain Qt window; it never runs an event loop of its own.
//
// Input is filtered where it enters the window, before any widget sees it. So input that has to wait can be kept and
// delivered later, and no widget need be disabled meanwhile.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTimer>
#include <deque>
#include <functional>

#include "platform/desktop/qt/dialog_controls.h"
#include "platform/desktop/qt/held_quit.h"
#include "platform/desktop/qt/owner_window.h"

namespace kx::platform {

class QtDialogView;

/// What the desktop knows of all its dialogs.
struct OpenViews {
    std::vector<QtDialogView*> all;
    uint64_t reports = 0;  ///< Counts what they have told their listeners.
    /// Runs while the window manager is finding the keyboard another window, after a dialog has gone.
    QDeadlineTimer focusReturn{0};
    HeldQuit quit;
};

class QtDialogView final : public QObject, public DialogView, DialogListener, QAbstractNativeEventFilter {
public:
    QtDialogView(const DialogLayout& layout, DialogListener& listener, OpenViews& views, WindowSystem* windowSystem);
    ~QtDialogView() override;

    /// Delivers one piece of the input that was held, if it may; false if it has not.
    bool deliverHeldInput();
    bool isAwaitingFocus() const { return !focusArrival_.hasExpired(); }
    /// Paints what has changed since the last time, and handles nothing else.
    void repaint();

    Size size() const override;
    Rect screenArea() const override;
    std::optional<Rect> ownerArea() const override { return owner_.area(); }
    void move(Point corner) override;

    void show() override;
    bool isAppearing() const override { return !appearance_.hasExpired(); }
    void dismiss() override;
    void setInputMode(InputMode mode) override;
    void setOwnerUsable(bool usable) override;

    std::string text(int id) const override;
    void setText(int id, std::string_view text) override;
    CheckState check(int id) const override;
    void setCheck(int id, CheckState state) override { controls_.setCheck(id, state); }
    void setItems(int id, std::span<const std::string> items) override;
    int selection(int id) const override { return SelectionOf(controls_.widget(id)); }
    void select(int id, int index) override;
    bool isEnabled(int id) const override;
    void setEnabled(int id, bool enabled) override;
    bool isVisible(int id) const override;
    void setVisible(int id, bool visible) override;
    int focus() const override;
    bool setFocus(int id, bool selectsText) override;
    void setPicture(int id, const std::optional<Bitmap>& picture) override;

private:
    // The controls report through these, which keep our own changes from the listener.
    void commandGiven(int id) noexcept override;
    void selectionChanged(int id) noexcept override;
    void focusChanged(int id) noexcept override;
    void mouseUsed() noexcept override;
    void destroyed() noexcept override;
    template <class Report>
    void report(Report tell);

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& kind, void* message, qintptr*) override;
    bool holdsBack(const QEvent& input);
    bool handleKey(const QKeyEvent& key);
    /// Whether the window system has put the keyboard where the input delivered so far has sent it.
    bool hasKeyboardSettled();
    /// This dialog, or the newest on the screen of those that stay in front of it.
    QWidget* frontWindow() const;

    DialogListener& listener_;
    OpenViews& views_;
    QPointer<QWidget> window_;
    WId windowId_;
    DialogControls controls_;
    OwnerWindow owner_;
    QPointer<QtDialogView> ownerDialog_;

    /// Input that waits, and makes the event anew when it may be delivered.
    struct HeldInput {
        QEvent::Type type;
        std::function<std::unique_ptr<QEvent>(const QWindow&)> remake;
    };

    InputMode inputMode_ = InputMode::Accept;
    std::deque<HeldInput> heldInput_;
    const QEvent* beingDelivered_ = nullptr;
    bool isQuiet_ = false;
    /// The X server tells us when the keyboard has really come, and only then may keys be sent to us.
    bool hearsServerFocus_;
    QDeadlineTimer focusArrival_{0};
    /// Runs from the showing until the first exposure.
    QDeadlineTimer appearance_{0};
    /// The popup that held input last met, which a popup that is deleted as it closes leaves null.
    QPointer<QWidget> popup_;
    bool hasPopup_ = false;
    QPointer<QWindow> keyboardAwaited_;
    QDeadlineTimer keyboardArrival_{0};
    QTimer keyboardTimeUp_;
};

}  // namespace kx::platform
