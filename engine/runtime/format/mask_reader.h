// Walks a Format mask piece by piece, so that the quoting rules that all kinds of mask share stand in one place.
#pragma once

#include <algorithm>
#include <string_view>

namespace kx::runtime {

/// One character of a mask, or one run of text that is to be written as it stands.
struct MaskPiece {
    char symbol = '\0';  ///< NUL for quoted or escaped text
    std::string_view text;

    bool isLiteral() const { return symbol == '\0'; }
};

class MaskReader {
public:
    /// Whether "*" takes the character after it out of the mask. It does in number masks only.
    enum class Star { Ordinary, SwallowsNext };

    explicit MaskReader(std::string_view mask, Star star = Star::Ordinary) : rest_(mask), star_(star) {}

    bool atEnd() const { return rest_.empty(); }
    bool atSectionEnd() const { return atEnd() || rest_.front() == ';'; }
    std::string_view rest() const { return rest_; }
    /// The next character as it stands, or NUL at the end.
    char peek() const { return atEnd() ? '\0' : rest_.front(); }
    /// Whether a quoted part has run to the end of the mask.
    bool sawOpenQuote() const { return sawOpenQuote_; }

    /// Removes up to `count` characters and returns them.
    std::string_view take(size_t count) {
        const std::string_view taken = rest_.substr(0, count);
        rest_.remove_prefix(taken.size());
        return taken;
    }

    /// The next piece; the reader must not be at its end.
    MaskPiece next() {
        const std::string_view first = take(1);
        if (first == "\\") return {.text = take(1)};
        if (first == "\"") {
            const std::string_view quoted = take(rest_.find('"'));
            sawOpenQuote_ = take(1).empty();
            return {.text = quoted};
        }
        if (first == "*" && star_ == Star::SwallowsNext) {
            take(1);
            return {};
        }
        return {first.front(), first};
    }

private:
    std::string_view rest_;
    Star star_;
    bool sawOpenQuote_ = false;
};

}  // namespace kx::runtime
