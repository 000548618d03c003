#include "platform/desktop/qt/qt_dialog_view.h"

#include <xcb/xproto.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <algorithm>

#include "platform/desktop/shell/qt_text.h"
#include "platform/desktop/widgets/controls.h"
#include "platform/desktop/widgets/dialog_font.h"
#include "platform/desktop/widgets/picture_view.h"

namespace kx::platform {

namespace {

constexpr int kFocusArrivalMilliseconds = 5000;
constexpr int kAppearanceMilliseconds = 5000;
constexpr int kFocusReturnMilliseconds = 100;
constexpr int kKeyboardArrivalMilliseconds = 1000;
constexpr size_t kMostHeldEvents = 4096;

QWidget* MakeWindow(const DialogLayout& layout) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    flags |= layout.caption ? Qt::WindowTitleHint : Qt::FramelessWindowHint;
    const auto isCancel = [](const ControlLayout& control) { return control.id == kCancelCommand; };
    if (std::any_of(layout.controls.begin(), layout.controls.end(), isCancel)) flags |= Qt::WindowCloseButtonHint;

    auto* window = new QFrame{nullptr, flags};
    window->setAttribute(Qt::WA_QuitOnClose, false);
    // Qt would take "[*]" for the place of a document's modified mark.
    window->setWindowTitle(ToQString(layout.caption.value_or("")).replace("[*]", "[*][*]"));
    if (!layout.caption) window->setFrameStyle(QFrame::Box);
    window->setFont(DialogFont(layout.font.face, layout.font.pointSize));
    const BaseUnits units = BaseUnitsOf(window->font());
    window->setFixedSize(std::clamp(units.pixelsX(layout.units.width), 1, int{INT16_MAX}),
                         std::clamp(units.pixelsY(layout.units.height), 1, int{INT16_MAX}));
    return window;
}

/// A release is always kept: the widget that saw the press waits for it.
bool IsLostWhileKeysAreHeld(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove ||
           type == QEvent::Wheel;
}

/// What an event says, copied now, and a way to make it again. A pointer event cannot simply be cloned: its point is
/// shared with the device, which changes it in place with each later event. A press kept that way would be delivered
/// where the last release was, and in its state, and the button under the press would never see its click.
///
/// The point on the screen is taken anew from the point in the window: the user may have moved the dialog meanwhile,
/// and a list that drops down opens where the dialog is now.
std::function<std::unique_ptr<QEvent>(const QWindow&)> Remaker(const QEvent& input) {
    if (input.type() == QEvent::Wheel) {
        const auto& wheel = static_cast<const QWheelEvent&>(input);
        return [device = wheel.pointingDevice(), time = wheel.timestamp(), position = wheel.position(),
                pixels = wheel.pixelDelta(), angle = wheel.angleDelta(), buttons = wheel.buttons(),
                modifiers = wheel.modifiers(), phase = wheel.phase(), inverted = wheel.inverted(),
                source = wheel.source()](const QWindow& window) {
            auto event = std::make_unique<QWheelEvent>(position, window.mapToGlobal(position), pixels, angle, buttons,
                                                       modifiers, phase, inverted, source, device);
            event->setTimestamp(time);
            return std::unique_ptr<QEvent>{std::move(event)};
        };
    }
    if (input.isPointerEvent()) {
        const auto& mouse = static_cast<const QMouseEvent&>(input);
        return
            [type = mouse.type(), device = mouse.pointingDevice(), time = mouse.timestamp(),
             position = mouse.position(), scene = mouse.scenePosition(), button = mouse.button(),
             buttons = mouse.buttons(), modifiers = mouse.modifiers(), source = mouse.source()](const QWindow& window) {
                auto event = std::make_unique<QMouseEvent>(type, position, scene, window.mapToGlobal(position), button,
                                                           buttons, modifiers, source, device);
                event->setTimestamp(time);
                return std::unique_ptr<QEvent>{std::move(event)};
            };
    }
    return [copy = std::shared_ptr<QEvent>{input.clone()}](const QWindow&) {
        return std::unique_ptr<QEvent>{copy->clone()};
    };
}

}  // namespace

QtDialogView::QtDialogView(const DialogLayout& layout, DialogListener& listener, OpenViews& views,
                           WindowSystem* windowSystem)
    : listener_(listener),
      views_(views),
      window_(MakeWindow(layout)),
      windowId_(window_->winId()),
      controls_(*window_, layout, *this),
      owner_(layout.ownerWindow, windowSystem, *window_, [this] { return frontWindow(); }),
      ownerDialog_(static_cast<QtDialogView*>(layout.ownerDialog)),
      hearsServerFocus_(QGuiApplication::platformName() == "xcb") {
    // A dialog that is still being set up is not on the screen, and nothing can stay in front of it.
    if (ownerDialog_ && ownerDialog_->window_ && ownerDialog_->window_->isVisible()) {
        window_->setWindowModality(Qt::WindowModal);
        window_->windowHandle()->setTransientParent(ownerDialog_->window_->windowHandle());
    } else {
        owner_.adoptDialog();
    }
    window_->windowHandle()->installEventFilter(this);
    // Only to wake whoever waits for events, so that held input goes on even if the server never answers.
    keyboardTimeUp_.setSingleShot(true);
    qApp->installNativeEventFilter(this);
    connect(window_, &QObject::destroyed, this, [this] { destroyed(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (const int id = controls_.idOf(now); id != kNoControl) focusChanged(id);
    });
    views_.all.push_back(this);
}

QtDialogView::~QtDialogView() {
    std::erase(views_.all, this);
    dismiss();
    if (!window_) return;
    // We may have been called from one of the widgets, so they outlive us, cut off from what they were connected to.
    for (QObject* child : window_->findChildren<QWidget*>()) child->blockSignals(true);
    window_->deleteLater();
}

template <class Report>
void QtDialogView::report(Report tell) {
    if (isQuiet_) return;
    ++views_.reports;
    tell();
}

void QtDialogView::commandGiven(int id) noexcept {
    report([&] { listener_.commandGiven(id); });
}

void QtDialogView::selectionChanged(int id) noexcept {
    report([&] { listener_.selectionChanged(id); });
}

void QtDialogView::focusChanged(int id) noexcept {
    report([&] { listener_.focusChanged(id); });
}

void QtDialogView::mouseUsed() noexcept {
    report([&] { listener_.mouseUsed(); });
}

void QtDialogView::destroyed() noexcept {
    report([&] { listener_.destroyed(); });
}

bool QtDialogView::nativeEventFilter(const QByteArray& kind, void* message, qintptr*) {
    if (kind != "xcb_generic_event_t") return false;
    // Events that another client sends in the server's name have the high bit set, and are not believed.
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type) {
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == windowId_) destroyed();
            break;
        case XCB_FOCUS_IN: {
            // Only the server's word counts: Qt may call the window active while its request for the keyboard is
            // still on its way, and a key sent meanwhile would go to the window that had the keyboard before.
            const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            if (focus->event == windowId_ && focus->detail != XCB_NOTIFY_DETAIL_POINTER)
                focusArrival_.setRemainingTime(0);
            break;
        }
        default: break;
    }
    return false;
}

bool QtDialogView::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn:
            if (!hearsServerFocus_) focusArrival_.setRemainingTime(0);
            return false;
        case QEvent::Expose:
            if (window_ && window_->windowHandle()->isExposed()) appearance_.setRemainingTime(0);
            return false;
        case QEvent::Close:
            event->ignore();
            if (inputMode_ == InputMode::Accept) commandGiven(kCancelCommand);
            return true;
        // Qt's shortcuts would pass keys that are being held, so we look for mnemonics ourselves.
        case QEvent::ShortcutOverride: event->accept(); return true;
        case QEvent::KeyPress: return holdsBack(*event) || handleKey(*static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease:
        case QEvent::Wheel: return holdsBack(*event);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            if (holdsBack(*event)) return true;
            mouseUsed();
            return false;
        default: return false;
    }
}

void QtDialogView::setInputMode(InputMode mode) {
    inputMode_ = mode;
    if (mode != InputMode::HoldKeys) return;
    std::erase_if(heldInput_, [](const HeldInput& input) { return IsLostWhileKeysAreHeld(input.type); });
}

bool QtDialogView::holdsBack(const QEvent& input) {
    if (&input == beingDelivered_ || (inputMode_ == InputMode::Accept && heldInput_.empty())) return false;
    if (inputMode_ == InputMode::HoldKeys && IsLostWhileKeysAreHeld(input.type())) return true;
    // Moves count: a list that drops down marks the entry under the pointer, and a drag selects. But only where the
    // pointer went last, as the toolkit itself sees it when it has fallen behind.
    const bool isFurtherMove =
        input.type() == QEvent::MouseMove && !heldInput_.empty() && heldInput_.back().type == QEvent::MouseMove;
    if (isFurtherMove) heldInput_.pop_back();
    if (heldInput_.size() < kMostHeldEvents) heldInput_.push_back({input.type(), Remaker(input)});
    return true;
}

bool QtDialogView::deliverHeldInput() {
    if (heldInput_.empty() || inputMode_ != InputMode::Accept || !window_ || !hasKeyboardSettled()) return false;
    QWindow& window = *window_->windowHandle();
    const std::unique_ptr<QEvent> input = heldInput_.front().remake(window);
    heldInput_.pop_front();
    beingDelivered_ = input.get();
    const QPointer<QtDialogView> self{this};
    QApplication::sendEvent(&window, input.get());
    if (self) beingDelivered_ = nullptr;
    return true;
}

bool QtDialogView::hasKeyboardSettled() {
    // A list that drops down, or a menu, takes the keyboard from the server, and gives it back as it closes. The user
    // made the next move after the server had done so; until it has, its word is on its way, and would take the
    // focus from whatever that move gives it, a press on a button included.
    QWidget* const popup = QApplication::activePopupWidget();
    if (popup != popup_ || (popup != nullptr) != hasPopup_) {
        popup_ = popup;
        hasPopup_ = popup != nullptr;
        keyboardAwaited_ = popup ? popup->windowHandle() : window_->windowHandle();
        keyboardArrival_.setRemainingTime(kKeyboardArrivalMilliseconds);
        keyboardTimeUp_.start(kKeyboardArrivalMilliseconds);
    }
    return keyboardArrival_.hasExpired() || !keyboardAwaited_ || QGuiApplication::focusWindow() == keyboardAwaited_;
}

void QtDialogView::repaint() {
    // Changes ask for a paint by an event that they post to the window.
    if (window_ && window_->isVisible()) QApplication::sendPostedEvents(window_, QEvent::UpdateRequest);
}

bool QtDialogView::handleKey(const QKeyEvent& key) {
    if (QApplication::activePopupWidget()) return false;
    const int focusId = focus();
    QWidget* focused = controls_.widget(focusId);
    switch (key.key()) {
        case Qt::Key_Escape: commandGiven(kCancelCommand); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: commandGiven(qobject_cast<QPushButton*>(focused) ? focusId : kDefaultCommand); return true;
        case Qt::Key_Up:
        case Qt::Key_Left: return controls_.stepThroughOptions(focusId, false);
        case Qt::Key_Down:
        case Qt::Key_Right: return controls_.stepThroughOptions(focusId, true);
        default: break;
    }
    if (key.text().size() != 1 || key.modifiers().testFlag(Qt::ControlModifier)) return false;
    // A button has no use for letters, so there a mnemonic needs no Alt.
    const bool hasAlt = key.modifiers().testFlag(Qt::AltModifier);
    const bool isMnemonic =
        key.text().front().isLetterOrNumber() && (hasAlt || qobject_cast<QAbstractButton*>(focused));
    return isMnemonic && (controls_.pressMnemonic(key.text().front(), focusId) || hasAlt);
}

Size QtDialogView::size() const {
    return window_ ? Size{window_->width(), window_->height()} : Size{};
}

Rect QtDialogView::screenArea() const {
    const std::optional<Rect> owner = ownerArea();
    const QScreen* screen =
        owner ? QGuiApplication::screenAt({owner->x + owner->width / 2, owner->y + owner->height / 2}) : nullptr;
    const QRect area = (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
    return {area.x(), area.y(), area.width(), area.height()};
}

void QtDialogView::move(Point corner) {
    if (!window_) return;
    window_->move(corner.x, corner.y);
    // The widget alone would leave a window at 0, 0 for the window manager to place.
    window_->windowHandle()->setFramePosition({corner.x, corner.y});
}

void QtDialogView::show() {
    if (!window_) return;
    const QScopedValueRollback quiet{isQuiet_, true};
    focusArrival_.setRemainingTime(kFocusArrivalMilliseconds);
    appearance_.setRemainingTime(kAppearanceMilliseconds);
    window_->show();
    window_->activateWindow();
    owner_.setDialogShown(true);
    views_.quit.setDialogShown(true);
}

void QtDialogView::dismiss() {
    isQuiet_ = true;
    heldInput_.clear();
    focusArrival_.setRemainingTime(0);
    appearance_.setRemainingTime(0);
    owner_.setDialogShown(false);
    const auto isShown = [](const QtDialogView* view) { return view->window_ && view->window_->isVisible(); };
    const auto updateQuit = [&] {
        views_.quit.setDialogShown(std::any_of(views_.all.begin(), views_.all.end(), isShown));
    };
    if (!isShown(this)) {
        updateQuit();
        return;
    }
    const bool hadKeyboard = window_->isActiveWindow();
    window_->hide();
    updateQuit();
    views_.focusReturn.setRemainingTime(kFocusReturnMilliseconds);
    if (!hadKeyboard) return;
    ownerDialog_ && ownerDialog_->window_ ? ownerDialog_->window_->activateWindow() : owner_.activate();
}

QWidget* QtDialogView::frontWindow() const {
    for (auto view = views_.all.rbegin(); view != views_.all.rend(); ++view) {
        if (!(*view)->window_ || !(*view)->window_->isVisible()) continue;
        for (const QtDialogView* link = *view; link; link = link->ownerDialog_) {
            if (link == this) return (*view)->window_;
        }
    }
    return nullptr;
}

void QtDialogView::setOwnerUsable(bool usable) {
    owner_.setUsable(usable);
    if (ownerDialog_) ownerDialog_->setOwnerUsable(usable);
}

std::string QtDialogView::text(int id) const {
    const QLineEdit* edit = EditOf(controls_.widget(id));
    return edit ? edit->text().toStdString() : std::string{};
}

void QtDialogView::setText(int id, std::string_view text) {
    controls_.setText(id, ToQString(text));
}

CheckState QtDialogView::check(int id) const {
    const auto* button = qobject_cast<QAbstractButton*>(controls_.widget(id));
    const auto* box = qobject_cast<const QCheckBox*>(button);
    if (box && box->checkState() == Qt::PartiallyChecked) return CheckState::Mixed;
    return button && button->isChecked() ? CheckState::On : CheckState::Off;
}

void QtDialogView::setItems(int id, std::span<const std::string> items) {
    QStringList texts;
    for (const std::string& item : items) texts.push_back(ToQString(item));
    const QScopedValueRollback quiet{isQuiet_, true};
    SetControlItems(controls_.widget(id), texts);
    Select(controls_.widget(id), kNoSelection);
}

void QtDialogView::select(int id, int index) {
    const QScopedValueRollback quiet{isQuiet_, true};
    Select(controls_.widget(id), index);
}

bool QtDialogView::isEnabled(int id) const {
    const QWidget* control = controls_.widget(id);
    return control && control->isEnabled();
}

void QtDialogView::setEnabled(int id, bool enabled) {
    const QScopedValueRollback quiet{isQuiet_, true};
    if (QWidget* control = controls_.widget(id)) control->setEnabled(enabled);
    controls_.updateTabStops();
}

bool QtDialogView::isVisible(int id) const {
    const QWidget* control = controls_.widget(id);
    return control && control->isVisibleTo(window_);
}

void QtDialogView::setVisible(int id, bool visible) {
    const QScopedValueRollback quiet{isQuiet_, true};
    if (QWidget* control = controls_.widget(id)) control->setVisible(visible);
    controls_.updateTabStops();
}

int QtDialogView::focus() const {
    return window_ ? controls_.idOf(window_->focusWidget()) : kNoControl;
}

bool QtDialogView::setFocus(int id, bool selectsText) {
    const QScopedValueRollback quiet{isQuiet_, true};
    return controls_.setFocus(id, selectsText);
}

void QtDialogView::setPicture(int id, const std::optional<Bitmap>& picture) {
    auto* view = dynamic_cast<PictureView*>(controls_.widget(id));
    if (!view) return;
    view->setPlaceholder("(missing picture)", true);
    view->setImage(picture ? ToImage(*picture) : QImage{});
}

}  // namespace kx::platform
