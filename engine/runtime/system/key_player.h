// The key strings of SendKeys, and the queue that turns them into presses and releases. Nothing here touches a display.
#pragma once

#include <kx/dialogs.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/desktop/window_system.h"

namespace kx::runtime {

struct Key {
    static constexpr uint8_t kEnter = 0x0D;
    static constexpr uint8_t kShift = 0x10;
    static constexpr uint8_t kControl = 0x11;
    static constexpr uint8_t kAlt = 0x12;
    static constexpr uint8_t kEscape = 0x1B;
    static constexpr uint8_t kAltGr = 0xA5;

    uint8_t number = 0;   ///< What hosts know it by.
    uint8_t keyCode = 0;  ///< Where it is on the keyboard.
    /// The X11 keysym of a character that the layout lacks, which a spare key is given while it is typed; then the
    /// key code is 0 until the player chooses that key.
    uint32_t symbol = 0;
};

struct KeyEvent {
    Key key;
    bool isDown = false;
    bool isSystemKey = false;  ///< It belongs to an Alt combination, or ends a lone tap of Alt.
};

struct KeyStroke {
    enum class Kind : uint8_t { Tap, Hold, Release };

    Key key;
    Kind kind = Kind::Tap;
    uint16_t count = 1;
};

class KeyPlayer {
public:
    /// Queues a key string behind what is waiting. After a failure nothing is waiting. Without a keyboard only the
    /// string's form is checked.
    SENDKEYSERR append(std::string_view keys, const platform::KeyboardMap* keyboard);
    void clear() { *this = {}; }

    std::optional<KeyEvent> peek() const;
    std::optional<KeyEvent> NextEvent();

    /// No key is down, so the playing may pause.
    bool isAtRest() const { return keysDown_ == 0; }

private:
    std::deque<KeyStroke> strokes_;
    bool isMidTap_ = false;
    int keysDown_ = 0;
    bool isControlDown_ = false;
    bool isAltDown_ = false;
    bool hasTypedWithAlt_ = false;
};

}  // namespace kx::runtime
