// The edges where script text meets the rest of the system, which speaks UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/code_page.h"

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

/// The case of script text from its first byte beyond ASCII on, written to `out`, which has room for as many bytes.
/// Text that is well-formed UTF-8 is changed character by character, so it stays well-formed and of the same length: a
/// character that the code page has takes its case from the code page, any other stays as it is.
void ChangeCaseBeyondAscii(std::string_view text, bool toUpper, char* out);

/// Script text in lower or upper case, into `out`, as ChangeCaseBeyondAscii says.
inline void ToLowerCase(std::string_view text, char* out) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return ChangeCaseBeyondAscii(text.substr(i), false, out + i);
        out[i] = ToLower(text[i]);
    }
}

inline void ToUpperCase(std::string_view text, char* out) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return ChangeCaseBeyondAscii(text.substr(i), true, out + i);
        out[i] = ToUpper(text[i]);
    }
}

/// UTF-8 coming in, with '?' for each character that the code page lacks. Ill-formed text passes unchanged.
std::string FromUtf8(std::string_view text);

/// UTF-8 coming in that must survive going out again (a path, an argument): converted if it can be, else left as it is.
std::string FromUtf8Losslessly(std::string_view text);

}  // namespace kx::platform
