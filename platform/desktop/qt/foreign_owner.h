// Keeps the user's input from a window that another toolkit or program made, while a dialog stands in front of it.
// X lets no client take another's clicks, so a window of ours that takes input but shows nothing lies over the
// owner and swallows them, and the keyboard goes back to the dialog whenever the owner gets it. Either window may
// vanish at any time, so no request about them may fail loudly.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace kx::platform {

class ForeignOwnerShield {
public:
    /// `front` gives the dialog that should have the keyboard, or null when there is none on the screen.
    ForeignOwnerShield(uint32_t owner, std::function<QWidget*()> front);
    ~ForeignOwnerShield();
    ForeignOwnerShield(const ForeignOwnerShield&) = delete;
    ForeignOwnerShield& operator=(const ForeignOwnerShield&) = delete;

    /// While it is up the owner takes no input.
    void setUp(bool up);

    uint32_t owner() const { return owner_; }
    uint32_t window() const { return window_; }
    bool isUp() const { return isUp_ && window_; }
    /// Gives the keyboard to the dialog in front.
    void bringDialogForward() const;
    /// The owner has gone, and with it our window.
    void forgetOwner() { owner_ = window_ = 0; }

private:
    uint32_t owner_;
    uint32_t window_ = 0;
    std::function<QWidget*()> front_;
    bool isUp_ = false;
};

}  // namespace kx::platform
