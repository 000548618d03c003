// The edges where script text meets the rest of the system, which speaks UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx::platform {

/// The Unicode character that a byte of script text stands for.
char16_t ToUnicode(char c);

/// The byte of script text for a Unicode character, if the code page has it.
std::optional<char> FromUnicode(char32_t character);

bool IsWellFormedUtf8(std::string_view text);

/// Script text going out. Text that is already well-formed UTF-8 passes unchanged, so that scripts and data saved by
/// other programs print, show and name files properly.
std::string ToUtf8(std::string_view text);

/// UTF-8 coming in; nothing when it is ill-formed or has a character that the code page cannot spell.
std::optional<std::string> TryFromUtf8(std::string_view text);

/// UTF-8 coming in, with '?' for each character that the code page lacks. Ill-formed text passes unchanged.
std::string FromUtf8(std::string_view text);

/// UTF-8 coming in that must survive going out again (a path, an argument): converted if it can be, else left as it is.
std::string FromUtf8Losslessly(std::string_view text);

}  // namespace kx::platform
