#include "platform/text/line_ends.h"

namespace kx::platform {

void NormaliseLineEnds(std::string& text) {
    size_t kept = text.find('\r');
    if (kept == std::string::npos) return;
    for (size_t i = kept; i < text.size(); ++i) {
        const char character = text[i];
        // At the end, text[i + 1] is the string's terminating NUL.
        if (character == '\r' && text[i + 1] == '\n') continue;
        text[kept++] = character == '\r' ? '\n' : character;
    }
    text.resize(kept);
}

}  // namespace kx::platform
