// A dialog on the screen. It is a plain view: it shows what it is told, reports what the user does, and decides
// nothing. Texts are script text. Changes made through it are never reported back, and an unknown control id is
// ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/bitmap.h"
#include "platform/desktop/control_kind.h"
#include "platform/desktop/geometry.h"

namespace kx::platform {

class DialogView;

/// The commands of the Enter key when no push button has the focus, and of Escape and the window's close button.
inline constexpr int kDefaultCommand = 1;
inline constexpr int kCancelCommand = 2;

inline constexpr int kNoControl = 0;
inline constexpr int kNoSelection = -1;

struct FontChoice {
    std::string face;
    int pointSize = 0;
};

struct ControlLayout {
    ControlKind kind = ControlKind::Text;
    int id = kNoControl;
    Rect units;
    std::string text;
    bool startsGroup = true;  ///< Option buttons exclude each other up to the next control that does.
    bool isDefault = false;
};

struct DialogLayout {
    std::optional<std::string> caption;  ///< Without one there is no title bar.
    Size units;
    FontChoice font;
    std::vector<ControlLayout> controls;  ///< In tab order.

    /// It stays in front of the dialog that opened it, else of the host's window (an X11 id, or 0).
    DialogView* ownerDialog = nullptr;
    uintptr_t ownerWindow = 0;
};

/// Called from inside the toolkit, so it must neither throw nor run scripts.
class DialogListener {
public:
    virtual void commandGiven(int id) noexcept = 0;
    virtual void selectionChanged(int id) noexcept = 0;
    virtual void focusChanged(int id) noexcept = 0;
    virtual void mouseUsed() noexcept = 0;
    /// Someone else has destroyed the window.
    virtual void destroyed() noexcept = 0;

protected:
    ~DialogListener() = default;
};

/// What becomes of the user's input. The dialog looks the same in each mode.
enum class InputMode {
    Accept,
    Hold,      ///< Kept, and delivered in order once input is accepted again.
    HoldKeys,  ///< The same for keys, but clicks, those waiting too, are lost: this may last long.
};

enum class CheckState : int16_t { Mixed = -1, Off = 0, On = 1 };

class DialogView {
public:
    virtual ~DialogView() = default;

    // In pixels.
    virtual Size size() const = 0;
    virtual Rect screenArea() const = 0;
    /// The frame of the host's window; nothing when there is none or it is minimised.
    virtual std::optional<Rect> ownerArea() const = 0;
    virtual void move(Point corner) = 0;

    virtual void show() = 0;
    /// Shown, but not yet on the screen: the window system has still to map the window, and nothing can be painted
    /// there before it has. A window that has not come in a few seconds is taken to be as far as it will get.
    virtual bool isAppearing() const = 0;
    /// Takes it off the screen for good, and hands the keyboard back to its owner.
    virtual void dismiss() = 0;
    virtual void setInputMode(InputMode mode) = 0;
    /// The host's window takes no input while the dialog is shown, except between these calls.
    virtual void setOwnerUsable(bool usable) = 0;

    /// The contents of a text box or an editable combo box.
    virtual std::string text(int id) const = 0;
    virtual void setText(int id, std::string_view text) = 0;

    virtual CheckState check(int id) const = 0;
    /// A check box that has been Mixed offers all three states from then on.
    virtual void setCheck(int id, CheckState state) = 0;

    virtual void setItems(int id, std::span<const std::string> items) = 0;
    virtual int selection(int id) const = 0;
    virtual void select(int id, int index) = 0;

    virtual bool isEnabled(int id) const = 0;
    virtual void setEnabled(int id, bool enabled) = 0;
    /// The control's own flag, whether or not the dialog is shown.
    virtual bool isVisible(int id) const = 0;
    virtual void setVisible(int id, bool visible) = 0;

    virtual int focus() const = 0;
    /// False for a control that is hidden or disabled.
    virtual bool setFocus(int id, bool selectsText) = 0;

    /// Without a picture the control says that it is missing.
    virtual void setPicture(int id, const std::optional<Bitmap>& picture) = 0;
};

}  // namespace kx::platform
