// Numbers as text and text as numbers, for conversions, Print and Str. Only "." is a decimal point here, whatever the
// international settings say, and a text ends at its first NUL.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/values/errors.h"

namespace kx {

/// The text of one number, without an allocation.
class NumberText {
public:
    std::string_view view() const { return {characters_, length_}; }
    operator std::string_view() const { return view(); }

    void append(char character) {
        assert(length_ < sizeof characters_);
        characters_[length_++] = character;
    }
    void append(std::string_view text) {
        for (char character : text) append(character);
    }

private:
    char characters_[31];
    uint8_t length_ = 0;
};

/// The significant digits that Single and Double values are shown with.
inline constexpr int kSingleDigits = 7;
inline constexpr int kDoubleDigits = 15;

/// The shortest text of `value` rounded to `digits` (1 to 17) significant digits: ".5", "-123.25", and "1E+15" or
/// "1.5E-16" where the plain form would take more digits than that. Also "1.#INF", "-1.#INF" and "1.#QNAN".
NumberText DoubleToText(double value, int digits);

NumberText LongToText(int32_t value);

/// Whether the text is a decimal number: blanks, a sign, digits with a point, an exponent after E or D, blanks.
/// A point without digits after it passes only as the very last character ("5.", "."). An empty text does not pass.
bool IsNumericText(std::string_view text);

/// Whether the text is blanks, a sign, digits and blanks, each of them optional.
bool IsIntegerText(std::string_view text);

/// Reads the decimal number that `text` starts with, as far as it goes; 0 without digits and for a magnitude too
/// small for a Double. Error 6 for one too large.
[[nodiscard]] Error ReadDecimalPrefix(double& result, std::string_view text);

/// The value of a text that IsNumericText accepts, else error 13; 6 beyond the Double range. A null string (a view
/// whose data is null) is 0, though an allocated empty one is not a number.
[[nodiscard]] Error TextToDouble(double& result, std::string_view text);

}  // namespace kx
