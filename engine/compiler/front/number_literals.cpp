#include "engine/compiler/front/number_literals.h"

#include <array>
#include <cfloat>
#include <cstdint>
#include <string_view>

#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/front/characters.h"
#include "engine/core/values/currency.h"
#include "engine/core/values/number_text.h"

namespace kx::compiler {

namespace {

using platform::IsDigit;

constexpr double kSmallestSingle = 1.401298E-45;

/// How whole numbers are written, and the texts of the largest ones. Those fill all the bits, except in decimal.
struct Notation {
    int radix;
    std::string_view largestInteger;
    std::string_view largestLong;
};
constexpr Notation kDecimal{10, "32767", "2147483647"};
constexpr Notation kHexadecimal{16, "ffff", "ffffffff"};
constexpr Notation kOctal{8, "177777", "37777777777"};

/// The notation that "&H" or "&O" at `text` announces, if a digit follows.
inline const Notation* PrefixedNotation(const char* text) {
    if (text[0] != '&') return nullptr;
    const char letter = platform::ToLower(text[1]);
    const Notation* notation = letter == 'h' ? &kHexadecimal : letter == 'o' ? &kOctal : nullptr;
    return notation != nullptr && DigitValue(text[2], notation->radix) >= 0 ? notation : nullptr;
}

inline const char* SkipDigits(const char* text, int radix = 10) {
    while (DigitValue(*text, radix) >= 0) ++text;
    return text;
}

/// Goes past a fraction and an exponent, as far as they are there.
const char* SkipFractionAndExponent(const char* text) {
    if (*text == '.') text = SkipDigits(text + 1);
    const char letter = platform::ToLower(*text);
    if (letter != 'e' && letter != 'd') return text;
    const char* digits = text[1] == '+' || text[1] == '-' ? text + 2 : text + 1;
    return IsDigit(*digits) ? SkipDigits(digits) : text;
}

inline bool Fits(std::string_view digits, std::string_view largest) {
    return digits.size() != largest.size() ? digits.size() < largest.size() : digits <= largest;
}

/// `digits` and the suffix "%" or "&" that may follow them.
inline NumberLiteral ReadWholeNumber(std::string_view digits, const Notation& notation) {
    const char* end = digits.data() + digits.size();
    const char suffix = *end;
    if (suffix == '%' || suffix == '&') ++end;

    const bool isInteger = suffix == '%' || (suffix != '&' && Fits(digits, notation.largestInteger));
    const bool fits = Fits(digits, isInteger ? notation.largestInteger : notation.largestLong);
    uint32_t bits = 0;
    if (fits) {
        for (const char digit : digits) bits = bits * notation.radix + DigitValue(digit, notation.radix);
    }
    return {end,
            isInteger ? MakeIntegerConstant(static_cast<int16_t>(bits)) : MakeLongConstant(static_cast<int32_t>(bits)),
            fits ? Error::None : Error::InvalidNumber};
}

/// Reads digits with perhaps a point and an exponent. With at most 15 digits and no exponent, the digits and the power
/// of ten that places the point are exact doubles, and their quotient is the correctly rounded value that the general
/// reading gives too.
Error ReadDecimal(double& value, std::string_view number) {
    constexpr size_t kExactDigits = 15;
    constexpr std::array<double, kExactDigits + 1> kPowersOfTen = [] {
        std::array<double, kExactDigits + 1> powers{1};
        for (size_t places = 1; places < powers.size(); ++places) powers[places] = powers[places - 1] * 10;
        return powers;
    }();
    if (number.size() <= kExactDigits + 1) {
        uint64_t digits = 0;
        size_t places = 0;
        bool isPlain = true;
        bool afterPoint = false;
        for (const char character : number) {
            if (character == '.' && !afterPoint) {
                afterPoint = true;
                continue;
            }
            isPlain = isPlain && IsDigit(character);
            digits = digits * 10 + static_cast<uint64_t>(character - '0');
            places += afterPoint ? 1 : 0;
        }
        const size_t digitCount = number.size() - (afterPoint ? 1 : 0);
        if (isPlain && digitCount <= kExactDigits) {
            value = static_cast<double>(digits) / kPowersOfTen[places];
            return Error::None;
        }
    }
    return ReadDecimalPrefix(value, number);
}

NumberLiteral ReadDouble(std::string_view number, const char* end, Error tooLarge) {
    double value = 0;
    if (Failed(ReadDecimal(value, number))) return {end, MakeDoubleConstant(0), tooLarge};
    return {end, MakeDoubleConstant(value)};
}

NumberLiteral ReadSingle(std::string_view number, const char* end) {
    double value = 0;
    if (Failed(ReadDecimal(value, number)) || value > FLT_MAX) {
        return {end, MakeSingleConstant(0), Error::Overflow};
    }
    return {end, MakeSingleConstant(value < kSmallestSingle ? 0 : static_cast<float>(value))};
}

NumberLiteral ReadCurrency(std::string_view number, const char* end) {
    Currency amount{};
    if (Failed(CurrencyFromText(amount, number))) return {end, MakeCurrencyConstant(0), Error::InvalidNumber};
    return {end, MakeCurrencyConstant(amount.scaled)};
}

}  // namespace

bool StartsNumber(const char* text) {
    return IsDigit(text[0]) || (text[0] == '.' && IsDigit(text[1])) || PrefixedNotation(text) != nullptr;
}

NumberLiteral ReadNumberLiteral(const char* text) {
    // Most literals are a few digits that nothing follows which could make them another type. With fewer digits than
    // the largest Integer has, such a literal is an Integer whatever its digits are.
    constexpr ptrdiff_t kShortIntegerDigits = kDecimal.largestInteger.size() - 1;
    int shortInteger = 0;
    const char* digit = text;
    for (; IsDigit(*digit) && digit - text < kShortIntegerDigits; ++digit) {
        shortInteger = shortInteger * 10 + *digit - '0';
    }
    if (digit != text && !CarriesNumberOn(*digit)) {
        return {digit, MakeIntegerConstant(static_cast<int16_t>(shortInteger))};
    }

    if (const Notation* notation = PrefixedNotation(text)) {
        const char* digits = text + 2;
        return ReadWholeNumber({digits, SkipDigits(digits, notation->radix)}, *notation);
    }

    const char* endOfDigits = SkipDigits(text);
    const char* end = SkipFractionAndExponent(endOfDigits);
    const std::string_view number{text, end};
    switch (*end) {
        case '!': return ReadSingle(number, end + 1);
        case '#': return ReadDouble(number, end + 1, Error::Overflow);
        case '@': return ReadCurrency(number, end + 1);
        default: break;
    }
    if (end != endOfDigits) return ReadDouble(number, end, Error::Overflow);
    if (*end == '%' || *end == '&' || Fits(number, kDecimal.largestLong)) return ReadWholeNumber(number, kDecimal);
    return ReadDouble(number, end, Error::InvalidNumber);
}

}  // namespace kx::compiler
