/*
 * Reads a string literal in two passes: the first finds its end and copies its raw text, the
 * second decodes backslash escapes within that copy and runs only with Escapes::On. The length
 * limit falls between the two. Errors go to the diagnostics without stopping the read, so the
 * caller gets a value and an end position in each case.
 */
#include "engine/compiler/front/string_literals.h"

#include <string_view>

#include "engine/compiler/codegen/diagnostics.h"
#include "engine/compiler/front/characters.h"

namespace kx::compiler {

namespace {

/// Counted before the escapes are decoded.
constexpr size_t kMaxLiteralLength = 1023;

/// Takes the up to three digits that `rest` begins with.
char DecodeNumericEscape(std::string_view& rest, int radix, Diagnostics& diagnostics) {
    constexpr int kMaxDigits = 3;
    int code = 0;
    for (int count = 0; count < kMaxDigits && !rest.empty() && DigitValue(rest[0], radix) >= 0; ++count) {
        code = code * radix + DigitValue(rest[0], radix);
        rest.remove_prefix(1);
    }
    // Three digits can exceed a byte: \777 gives 511, which is reported and then cut to its low
    // eight bits, 255.
    if (code > UINT8_MAX) diagnostics.report(Error::InvalidEscape);
    return static_cast<char>(code);
}

/// Takes what follows a backslash from `rest`.
char DecodeEscape(std::string_view& rest, Diagnostics& diagnostics) {
    // The backslash was the last character of the line, or the cut at kMaxLiteralLength fell just
    // after it.
    if (rest.empty()) {
        diagnostics.report(Error::InvalidEscape);
        return '\\';
    }
    if (DigitValue(rest[0], 8) >= 0) return DecodeNumericEscape(rest, 8, diagnostics);

    const char letter = rest[0];
    rest.remove_prefix(1);
    switch (letter) {
        case 'a': return '\a';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'v': return '\v';
        case 'x':
            // Without a digit the result is a zero character, and what follows stays ordinary
            // text.
            if (rest.empty() || DigitValue(rest[0], 16) < 0) diagnostics.report(Error::InvalidEscape);
            return DecodeNumericEscape(rest, 16, diagnostics);
        default: return letter;
    }
}

/// In place, since decoding never makes the text longer.
void DecodeEscapes(std::string& text, Diagnostics& diagnostics) {
    // `rest` views the same buffer. Each step takes at least one character before it writes one,
    // so `length` never overtakes the reading.
    size_t length = 0;
    for (std::string_view rest = text; !rest.empty();) {
        const char character = rest[0];
        rest.remove_prefix(1);
        text[length++] = character == '\\' ? DecodeEscape(rest, diagnostics) : character;
    }
    text.resize(length);
}

}  // namespace

const char* ReadStringLiteral(const char* text, Escapes escapes, std::string& value, Diagnostics& diagnostics) {
    value.clear();
    for (; !IsLineEnd(*text); ++text) {
        if (*text == '"') {
            if (escapes == Escapes::On || text[1] != '"') break;
            ++text;
        } else if (*text == '\\' && escapes == Escapes::On && !IsLineEnd(text[1])) {
            // Copies the backslash and steps on, so that the character after it is added
            // unexamined and an escaped quote does not end the literal.
            value += *text++;
        }
        value += *text;
    }

    const bool closed = *text == '"';
    if (value.size() > kMaxLiteralLength) {
        value.resize(kMaxLiteralLength);
        diagnostics.report(Error::LiteralTooLong);
    } else if (!closed) {
        diagnostics.report(Error::MissingQuote, value);
    }
    if (escapes == Escapes::On) DecodeEscapes(value, diagnostics);
    // An unclosed literal leaves the line end itself unread.
    return closed ? text + 1 : text;
}

}  // namespace kx::compiler
