// What the runtime's small grammars (masks, dates, numbers, input fields) share when they read a script's text.
#pragma once

#include <algorithm>
#include <string_view>

#include "platform/text/code_page.h"

namespace kx::runtime {

using platform::EqualsIgnoringCase;
using platform::IsAsciiLetter;
using platform::IsDigit;
using platform::ToLower;
using platform::ToUpper;

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

/// A script's text may hold NULs; where it is read as a mask, a date or a number, the first one ends it.
constexpr std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

/// `text` from its first character that is none of `skipped`.
constexpr std::string_view WithoutLeading(std::string_view text, std::string_view skipped) {
    return text.substr(std::min(text.find_first_not_of(skipped), text.size()));
}

}  // namespace kx::runtime
