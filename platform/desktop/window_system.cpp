#include "platform/desktop/window_system.h"

#include <algorithm>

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

std::vector<uint8_t> KeyboardMap::spareKeyCodes() const {
    std::vector<uint8_t> spare;
    for (size_t key = 0; symbolsPerKey != 0 && key < symbols.size() / symbolsPerKey; ++key) {
        const auto first = symbols.begin() + static_cast<ptrdiff_t>(key * symbolsPerKey);
        if (std::all_of(first, first + static_cast<ptrdiff_t>(symbolsPerKey),
                        [](uint32_t symbol) { return symbol == 0; }))
            spare.push_back(static_cast<uint8_t>(firstKeyCode + key));
    }
    return spare;
}

WindowSystem* OpenWindowSystem() {
    static WindowSystem* opened = nullptr;
    if (opened) return opened;
    const auto open = reinterpret_cast<OpenWindowSystemFunction*>(LoadBackEnd("x11", "KxOpenWindowSystem"));
    return opened = open ? open() : nullptr;
}

}  // namespace kx::platform
