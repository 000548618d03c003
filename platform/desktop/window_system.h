// Other programs' windows and the keyboard, through a connection of our own to the X server. It needs no toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/geometry.h"

namespace kx::platform {

using DesktopWindow = uint32_t;

/// How to type a symbol.
struct KeyPosition {
    uint8_t keyCode = 0;
    bool needsShift = false;
    bool needsAltGr = false;
};

/// What the keys produce, as the server's keyboard mapping lists it.
struct KeyboardMap {
    uint8_t firstKeyCode = 0;
    size_t symbolsPerKey = 0;
    std::vector<uint32_t> symbols;

    /// The simplest way to type an X11 keysym.
    std::optional<KeyPosition> find(uint32_t symbol) const;
    /// The keys that produce nothing, and so may be lent a symbol for a while.
    std::vector<uint8_t> spareKeyCodes() const;
};

class WindowSystem {
public:
    /// The programs' windows, the frontmost first.
    virtual std::vector<DesktopWindow> topLevelWindows() = 0;
    /// In UTF-8, or in Latin-1 from a program that knows no better.
    virtual std::string titleOf(DesktopWindow window) = 0;
    /// The window that this one is a dialog of; 0 for none.
    virtual DesktopWindow ownerOf(DesktopWindow window) = 0;
    /// Whether it is shown and keeps its owner from taking input.
    virtual bool isModal(DesktopWindow window) = 0;
    /// In the screen's own pixels; nothing for a window that is not shown.
    virtual std::optional<Rect> areaOf(DesktopWindow window) = 0;
    /// Asks for it to come to the front and get the keyboard.
    virtual void activate(DesktopWindow window) = 0;
    /// Asks for it to lie directly behind `front`, if that still has the keyboard, which it keeps.
    virtual void placeBehind(DesktopWindow window, DesktopWindow front) = 0;
    /// Gives up after a few seconds.
    virtual void waitForFocus(DesktopWindow window) = 0;

    /// Nothing when the server does not let programs type.
    virtual std::optional<KeyboardMap> keyboardMap() = 0;
    /// Returns once the server has acted on it.
    virtual void setKeyDown(uint8_t keyCode, bool down) = 0;
    /// Gives `keyCount` keys from `firstKeyCode` on these symbols, the same number for each, for every program on the
    /// display. Returns once the server has acted on it; false if it refused.
    virtual bool setKeySymbols(uint8_t firstKeyCode, size_t keyCount, const std::vector<uint32_t>& symbols) = 0;

    /// Asks the clipboard manager, if there is one, to copy the clipboard. Its owner must answer meanwhile.
    virtual bool beginSavingClipboard() = 0;
    virtual bool isClipboardSaved() = 0;

protected:
    ~WindowSystem() = default;
};

/// The back end's export "KxOpenWindowSystem".
using OpenWindowSystemFunction = WindowSystem*();

/// Opened on first use; null without an X11 display or the back end.
WindowSystem* OpenWindowSystem();

}  // namespace kx::platform
