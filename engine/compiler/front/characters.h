// The classes of characters that script text is made of.
// They are looked up in a table of all 256 codes, since the scanner asks about nearly every character it passes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/compiler/front/source_input.h"
#include "platform/text/code_page.h"

namespace kx::compiler {

namespace character_class {
inline constexpr uint8_t kBlank = 1;
inline constexpr uint8_t kLineEnd = 2;
inline constexpr uint8_t kStartsName = 4;
inline constexpr uint8_t kContinuesName = 8;
/// A digit, or what may follow the digits of a numeric literal and change what it is: a fraction, an exponent, a
/// type suffix.
inline constexpr uint8_t kCarriesNumberOn = 16;
}  // namespace character_class

inline constexpr std::array<uint8_t, 256> kCharacterClasses = [] {
    using namespace character_class;
    std::array<uint8_t, 256> classes{};
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        // Every character beyond ASCII goes into a name; those that are no letters are reported afterwards.
        const bool startsName = platform::IsAsciiLetter(c) || code >= 0x80;
        const bool continuesName = startsName || platform::IsDigit(c) || c == '_';
        const bool carriesNumberOn =
            platform::IsDigit(c) || std::string_view{".eEdD!#@%&"}.find(c) != std::string_view::npos;
        classes[code] = (c == ' ' || c == '\t' || c == '\f' ? kBlank : 0) |
                        (c == '\n' || c == kEndOfText ? kLineEnd : 0) | (startsName ? kStartsName : 0) |
                        (continuesName ? kContinuesName : 0) | (carriesNumberOn ? kCarriesNumberOn : 0);
    }
    return classes;
}();

constexpr bool HasClass(char c, uint8_t characterClass) {
    return (kCharacterClasses[static_cast<unsigned char>(c)] & characterClass) != 0;
}

constexpr bool IsBlank(char c) {
    return HasClass(c, character_class::kBlank);
}

constexpr bool IsLineEnd(char c) {
    return HasClass(c, character_class::kLineEnd);
}

constexpr bool StartsName(char c) {
    return HasClass(c, character_class::kStartsName);
}

constexpr bool ContinuesName(char c) {
    return HasClass(c, character_class::kContinuesName);
}

constexpr bool CarriesNumberOn(char c) {
    return HasClass(c, character_class::kCarriesNumberOn);
}

/// The value of each character as a hexadecimal digit, or 16 if it is none.
inline constexpr std::array<uint8_t, 256> kDigitValues = [] {
    constexpr uint8_t kNoDigit = 16;
    std::array<uint8_t, 256> values{};
    for (int code = 0; code < 256; ++code) {
        const char lower = platform::ToLower(static_cast<char>(code));
        values[code] = platform::IsDigit(lower)       ? lower - '0'
                       : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10
                                                      : kNoDigit;
    }
    return values;
}();

/// The value of `c` as a digit of `radix`, which is at most 16, or -1.
constexpr int DigitValue(char c, int radix) {
    const int value = kDigitValues[static_cast<unsigned char>(c)];
    return value < radix ? value : -1;
}

}  // namespace kx::compiler
