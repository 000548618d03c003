#include "platform/desktop/window_system.h"

#include "platform/process/installation.h"

namespace kx::platform {

std::optional<KeyPosition> KeyboardMap::find(uint32_t symbol) const {
    // A key lists its plain and shifted symbols, two of another layout, and then those with AltGr.
    constexpr size_t kPlainColumn = 0;
    constexpr size_t kAltGrColumn = 4;
    for (const size_t column : {kPlainColumn, kAltGrColumn}) {
        for (size_t key = 0; column + 1 < symbolsPerKey && key < symbols.size() / symbolsPerKey; ++key) {
            for (const bool shifted : {false, true}) {
                if (symbols[key * symbolsPerKey + column + shifted] == symbol)
                    return KeyPosition{static_cast<uint8_t>(firstKeyCode + key), shifted, column == kAltGrColumn};
            }
        }
    }
    return std::nullopt;
}

WindowSystem* OpenWindowSystem() {
    static WindowSystem* opened = nullptr;
    if (opened) return opened;
    const auto open = reinterpret_cast<OpenWindowSystemFunction*>(LoadBackEnd("x11", "KxOpenWindowSystem"));
    return opened = open ? open() : nullptr;
}

}  // namespace kx::platform
