// Script text beside UTF-8: the edges where it meets the rest of the system, and the case of UTF-8 within it.
#pragma once

#include <cstdint>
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

/// How a text is read character by character, by LCase and UCase, on its way out, and by the comparisons that ignore
/// case. Text that is well-formed UTF-8 is read as UTF-8. Other text is bytes of the code page, among which a
/// well-formed UTF-8 sequence of a character that the code page lacks is that character: the script editor stores such
/// a character so amid text in the code page.
enum class TextReading : uint8_t { CodePage, Utf8 };

/// Utf8 for text that is well-formed UTF-8 with a byte beyond ASCII.
TextReading ReadingOf(std::string_view text);

/// One character of script text.
struct ScriptCharacter {
    std::optional<char> inCodePage;  ///< Its byte of the code page, if the code page has it.
    char32_t codePoint;              ///< That of a character that the code page lacks; 0 for one that it has.
    size_t length;                   ///< Its bytes in the text.
};

/// FrontCharacter of a byte beyond ASCII that may start a character of UTF-8.
ScriptCharacter FrontCharacterOfUtf8(std::string_view rest, TextReading reading);

/// The character at the front of `rest`, a non-empty part of a text in `reading` that starts at a character. In a part
/// that was cut inside a character of UTF-8, each byte left of it stands for itself.
inline ScriptCharacter FrontCharacter(std::string_view rest, TextReading reading) {
    const char byte = rest.front();
    // Most bytes beyond ASCII amid the code page are followed by no continuation, and so are no UTF-8.
    const bool isByte = static_cast<unsigned char>(byte) < 0x80 ||
                        (reading == TextReading::CodePage &&
                         (rest.size() == 1 || (static_cast<unsigned char>(rest[1]) & 0xC0) != 0x80));
    return isByte ? ScriptCharacter{byte, 0, 1} : FrontCharacterOfUtf8(rest, reading);
}

/// Whether the byte at `at` of a text in `reading` starts a character, and does not continue one.
bool StartsCharacter(std::string_view text, size_t at, TextReading reading);

/// What the literals of a module stand for, and so how text from outside must enter it to equal them.
enum class ScriptEncoding : uint8_t {
    Utf8,         ///< Incoming text keeps its bytes.
    Windows1252,  ///< Incoming text takes the code page where it can (FromUtf8ByCharacter).
};

/// A source with bytes beyond ASCII that are not well-formed UTF-8 is in Windows-1252; every other is UTF-8.
ScriptEncoding EncodingOfSource(std::string_view source);

/// Script text going out. Text that is already well-formed UTF-8 passes unchanged, so that scripts and data saved by
/// other programs print, show and name files properly. In other text each byte is a character of the code page, but
/// for a well-formed UTF-8 sequence of a character that the code page lacks, which stays as it is: the script editor
/// stores such a character so amid text in the code page.
std::string ToUtf8(std::string_view text);

/// UTF-8 coming in to a module in Windows-1252: each character in the code page where the code page has it, and as
/// UTF-8 where it has not, as the script editor stores what is typed. Going out again, the result is `text`: where it
/// would not be (ill-formed text, or code-page bytes that would read as other UTF-8), `text` stays as it is.
std::string FromUtf8ByCharacter(std::string_view text);

/// Text from outside as a module in `encoding` spells it, so that it equals the same literal.
inline std::string IncomingText(std::string_view text, ScriptEncoding encoding) {
    return encoding == ScriptEncoding::Windows1252 ? FromUtf8ByCharacter(text) : std::string{text};
}

/// UTF-8 coming in; nothing when it is ill-formed or has a character that the code page cannot spell.
std::optional<std::string> TryFromUtf8(std::string_view text);

/// Script text in lower or upper case, from its first byte beyond ASCII on, into `out`, which has room for as many
/// bytes. Text that is well-formed UTF-8 is changed character by character, so that it stays so and keeps its length: a
/// character that the code page has takes its case from the code page, any other stays as it is. Other text changes
/// byte by byte in the code page, and a character amid it that the code page lacks stays as it is (see ToUtf8).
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
