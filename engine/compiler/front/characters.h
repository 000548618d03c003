// The classes of characters that script text is made of.
#pragma once

#include "engine/compiler/front/source_input.h"
#include "platform/text/code_page.h"

namespace kx::compiler {

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f';
}

constexpr bool IsLineEnd(char c) {
    return c == '\n' || c == kEndOfText;
}

/// Every character beyond ASCII goes into a name; those that are no letters are reported afterwards.
constexpr bool StartsName(char c) {
    return platform::IsAsciiLetter(c) || static_cast<unsigned char>(c) >= 0x80;
}

constexpr bool ContinuesName(char c) {
    return StartsName(c) || platform::IsDigit(c) || c == '_';
}

/// The value of `c` as a digit of `radix`, which is at most 16, or -1.
constexpr int DigitValue(char c, int radix) {
    const char lower = platform::ToLower(c);
    const int value = platform::IsDigit(c) ? c - '0' : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : radix;
    return value < radix ? value : -1;
}

}  // namespace kx::compiler
