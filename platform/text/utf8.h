// Script text beside UTF-8: the edges where it meets the rest of the system, and the case of UTF-8 within it.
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

/// Takes one character off the front of `text`, which is not empty; nothing, and `text` as it was, when it is
/// ill-formed.
std::optional<char32_t> TakeCharacter(std::string_view& text);

/// Script text going out. Text that is already well-formed UTF-8 passes unchanged, so that scripts and data saved by
/// other programs print, show and name files properly.
std::string ToUtf8(std::string_view text);

/// UTF-8 coming in; nothing when it is ill-formed or has a character that the code page cannot spell.
std::optional<std::string> TryFromUtf8(std::string_view text);

/// Script text in lower or upper case, from its first byte beyond ASCII on, into `out`, which has room for as many
/// bytes. Text that is well-formed UTF-8 is changed character by character, so that it stays so and keeps its length: a
/// character that the code page has takes its case from the code page, any other stays as it is.
void LowerCaseBeyondAscii(std::string_view text, char* out);
void UpperCaseBeyondAscii(std::string_view text, char* out);

template <char (*kChange)(char), void (*kChangeBeyondAscii)(std::string_view, char*)>
void ChangeCase(std::string_view text, char* out) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return kChangeBeyondAscii(text.substr(i), out + i);
        out[i] = kChange(text[i]);
    }
}

/// The same for the whole text, as LCase and UCase give it.
inline void ToLowerCase(std::string_view text, char* out) {
    ChangeCase<ToLower, LowerCaseBeyondAscii>(text, out);
}

inline void ToUpperCase(std::string_view text, char* out) {
    ChangeCase<ToUpper, UpperCaseBeyondAscii>(text, out);
}

/// UTF-8 coming in, with '?' for each character that the code page lacks. Ill-formed text passes unchanged.
std::string FromUtf8(std::string_view text);

/// UTF-8 coming in that must survive going out again (a path, an argument): converted if it can be, else left as it is.
std::string FromUtf8Losslessly(std::string_view text);

}  // namespace kx::platform
