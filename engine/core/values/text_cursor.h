// Reads the pieces of a number from a text, left to right. The text ends at its first NUL.
#pragma once

#include <string_view>

#include "platform/text/code_page.h"

namespace kx {

class TextCursor {
public:
    explicit TextCursor(std::string_view text) : rest_{text} {}

    bool atEnd() const { return next() == '\0'; }
    const char* position() const { return rest_.data(); }

    /// Passes over the next character if it is this one.
    bool take(char character) {
        if (next() != character) return false;
        rest_.remove_prefix(1);
        return true;
    }

    void skipBlanks() {
        while (take(' ') || take('\t')) continue;
    }

    /// Passes over a sign, if there is one; true for a minus.
    bool takeSign() { return !take('+') && take('-'); }

    std::string_view takeDigits() {
        const char* first = position();
        while (platform::IsDigit(next())) rest_.remove_prefix(1);
        return {first, position()};
    }

private:
    char next() const { return rest_.empty() ? '\0' : rest_.front(); }

    std::string_view rest_;
};

}  // namespace kx
