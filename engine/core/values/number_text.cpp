// Decimal text of floating-point numbers, and back, without the C locale.
#include "engine/core/values/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/values/text_cursor.h"

namespace kx {

namespace {

/// A positive value as 0.digits times ten to the power `point`, without trailing zeros.
class SignificantDigits {
public:
    SignificantDigits(double magnitude, int count) {
        const char* end =
            std::to_chars(buffer_, std::end(buffer_), magnitude, std::chars_format::scientific, count - 1).ptr;
        const char* letter = std::find<const char*>(buffer_, end, 'e');
        std::from_chars(letter + (letter[1] == '+' ? 2 : 1), end, point);
        ++point;

        // The text is "d.ddde+nn", or "de+nn": moving the first digit onto the point makes the digits one run.
        if (count > 1) buffer_[1] = buffer_[0];
        digits = {letter - count, letter};
        digits = digits.substr(0, digits.find_last_not_of('0') + 1);
    }
    SignificantDigits(const SignificantDigits&) = delete;

    std::string_view digits;
    int point = 0;

private:
    char buffer_[32];
};

void AppendScientific(NumberText& text, std::string_view digits, int exponent) {
    text.append(digits[0]);
    if (digits.size() > 1) text.append('.');
    text.append(digits.substr(1));
    text.append(exponent < 0 ? "E" : "E+");
    text.append(LongToText(exponent));
}

void AppendFixed(NumberText& text, std::string_view digits, int point) {
    const int count = static_cast<int>(digits.size());
    for (int place = std::min(point, 0); place < std::max(point, count); ++place) {
        if (place == point) text.append('.');
        text.append(place >= 0 && place < count ? digits[place] : '0');
    }
}

/// The longest decimal number at the start of a text, in pieces.
struct Decimal {
    bool negative = false;
    std::string_view whole;
    bool hasPoint = false;
    std::string_view fraction;
    bool negativeExponent = false;
    std::string_view exponent;
    std::string_view unsignedText;  ///< From the first digit or the point to the end of the exponent.

    bool hasDigits() const { return !whole.empty() || !fraction.empty(); }
};

Decimal ScanDecimal(TextCursor& cursor) {
    Decimal number;
    cursor.skipBlanks();
    number.negative = cursor.takeSign();
    const char* start = cursor.position();
    number.whole = cursor.takeDigits();
    number.hasPoint = cursor.take('.');
    number.fraction = cursor.takeDigits();

    if (TextCursor ahead = cursor; ahead.take('e') || ahead.take('E') || ahead.take('d') || ahead.take('D')) {
        number.negativeExponent = ahead.takeSign();
        number.exponent = ahead.takeDigits();
        if (!number.exponent.empty()) cursor = ahead;
    }
    number.unsignedText = {start, cursor.position()};
    return number;
}

/// Whether the number, with what follows it, makes up a numeric text.
bool IsWholeText(const Decimal& number, TextCursor& rest) {
    if (number.hasPoint && number.fraction.empty()) return number.exponent.empty() && rest.atEnd();
    rest.skipBlanks();
    return number.hasDigits() && rest.atEnd();
}

/// For a number beyond the Double range: whether it is too large, and not too small.
bool IsTooLarge(const Decimal& number) {
    int32_t exponent = number.exponent.empty() ? 0 : INT32_MAX;  // Stays so if it has too many digits.
    std::from_chars(number.exponent.data(), number.exponent.data() + number.exponent.size(), exponent);
    const size_t leadingZeros = number.whole.find_first_not_of('0');
    const int64_t places = leadingZeros != number.whole.npos
                               ? static_cast<int64_t>(number.whole.size() - leadingZeros)
                               : -static_cast<int64_t>(number.fraction.find_first_not_of('0'));
    return places + (number.negativeExponent ? -exponent : exponent) > 0;
}

Error ValueOf(double& result, const Decimal& number) {
    result = 0;
    if (!number.hasDigits()) return Error::None;

    std::string_view text = number.unsignedText;
    std::string respelt;
    if (const size_t letter = text.find_first_of("dD"); letter != text.npos) {
        respelt = text;
        respelt[letter] = 'e';
        text = respelt;
    }
    if (std::from_chars(text.data(), text.data() + text.size(), result).ec != std::errc{}) {
        return IsTooLarge(number) ? Error::Overflow : Error::None;
    }
    if (number.negative) result = -result;
    return Error::None;
}

}  // namespace

NumberText DoubleToText(double value, int digits) {
    NumberText text;
    if (value < 0) text.append('-');
    if (!std::isfinite(value)) {
        text.append(std::isnan(value) ? "1.#QNAN" : "1.#INF");
    } else if (value == 0) {
        text.append('0');
    } else {
        const SignificantDigits number{std::abs(value), digits};
        const int count = static_cast<int>(number.digits.size());
        const int width = number.point < 0 ? count - number.point : std::max(count, number.point);
        if (width > digits) {
            AppendScientific(text, number.digits, number.point - 1);
        } else {
            AppendFixed(text, number.digits, number.point);
        }
    }
    return text;
}

NumberText LongToText(int32_t value) {
    char digits[sizeof "-2147483648"];
    NumberText text;
    text.append({digits, std::to_chars(digits, std::end(digits), value).ptr});
    return text;
}

bool IsNumericText(std::string_view text) {
    TextCursor cursor{text};
    return IsWholeText(ScanDecimal(cursor), cursor);
}

bool IsIntegerText(std::string_view text) {
    TextCursor cursor{text};
    cursor.skipBlanks();
    cursor.takeSign();
    cursor.takeDigits();
    cursor.skipBlanks();
    return cursor.atEnd();
}

Error ReadDecimalPrefix(double& result, std::string_view text) {
    TextCursor cursor{text};
    return ValueOf(result, ScanDecimal(cursor));
}

Error TextToDouble(double& result, std::string_view text) {
    TextCursor cursor{text};
    const Decimal number = ScanDecimal(cursor);
    if (text.data() != nullptr && !IsWholeText(number, cursor)) return Error::TypeMismatch;
    return ValueOf(result, number);
}

}  // namespace kx
