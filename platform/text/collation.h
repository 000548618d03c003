// Case-blind comparison of script text: its dictionary order, and the equality of its characters. A text is read as
// LCase and UCase read it (TextReading). A character that the code page has compares as its byte does, and any other by
// its code point, after them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx::platform {

/// A character of script text as case-blind comparison sees it.
struct TextCharacter {
    /// Characters that the code page lacks count from here on, by their code points.
    static constexpr char32_t kBeyondCodePage = 0x100;

    char32_t value;  ///< A byte of the code page, or kBeyondCodePage + the code point of any other character.
    size_t length;   ///< Its bytes in the text.

    /// Equal for two characters that differ at most in case.
    char32_t folded() const {
        return value < kBeyondCodePage ? static_cast<unsigned char>(ToLower(static_cast<char>(value))) : value;
    }
};

/// Reads one text character by character. How to read it is settled at the first byte beyond ASCII that is asked for,
/// so that ASCII text costs no more than bytes.
class CharacterReader {
public:
    explicit CharacterReader(std::string_view text) : text_(text) {}
    CharacterReader(std::string_view text, TextReading reading) : text_(text), reading_(reading) {}
    /// A text of a module in `encoding`.
    CharacterReader(std::string_view text, ScriptEncoding encoding) : text_(text) {
        if (encoding == ScriptEncoding::Windows1252) reading_ = TextReading::CodePage;
    }

    /// The character at the front of `rest`, a non-empty part of the text that starts at a character.
    TextCharacter front(std::string_view rest) {
        const auto byte = static_cast<unsigned char>(rest.front());
        if (byte < 0x80) return {byte, 1};
        return frontBeyondAscii(rest);
    }

    /// Whether the byte at `at` starts a character, and does not continue one.
    bool startsCharacter(size_t at) {
        return (static_cast<unsigned char>(text_[at]) & 0xC0) != 0x80 || StartsCharacter(text_, at, reading());
    }

    TextReading reading();

private:
    TextCharacter frontBeyondAscii(std::string_view rest);

    std::string_view text_;
    std::optional<TextReading> reading_;
};

/// Dictionary order, as -1, 0 or 1: punctuation, then digits, then letters, then the characters that the code page
/// lacks. Case is ignored, accents only break ties, and the ligatures and the sharp s count as "ae", "oe" and "ss".
int CompareText(std::string_view a, std::string_view b, ScriptEncoding encoding);

/// The same for parts of texts, each read as its whole text is.
int CompareText(std::string_view a, TextReading aReading, std::string_view b, TextReading bReading);

/// The length of the start of `rest` that equals all of `sought`, character for character, ignoring case; nothing when
/// it has no such start. `rest` is a part of the text of `restReader` that starts at a character, and `sought` is the
/// text of `soughtReader`.
/// Inlined, as a search calls it at every character of the text.
[[gnu::always_inline]] inline std::optional<size_t> MatchIgnoringCase(std::string_view rest,
                                                                      CharacterReader& restReader,
                                                                      std::string_view sought,
                                                                      CharacterReader& soughtReader) {
    size_t matched = 0;
    while (!sought.empty()) {
        if (matched == rest.size()) return std::nullopt;
        const TextCharacter wanted = soughtReader.front(sought);
        const TextCharacter found = restReader.front(rest.substr(matched));
        if (wanted.folded() != found.folded()) return std::nullopt;
        sought.remove_prefix(wanted.length);
        matched += found.length;
    }
    return matched;
}

/// The offset of the first part of `text` from `from` on that CompareText calls equal to `sought`, or npos: case is
/// ignored, and a ligature, the sharp s or the thorn equals its two letters. No match starts or ends inside a
/// character; an empty `sought` is found at `from`. Both texts are of a module in `encoding`.
size_t FindIgnoringCase(std::string_view text, std::string_view sought, size_t from, ScriptEncoding encoding);

/// Whether `text` starts with `prefix`, ignoring case; both texts of a module in `encoding`.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix, ScriptEncoding encoding);

/// Whether two texts are equal, character for character, ignoring case: the names of files, variables and windows,
/// whether in UTF-8 or in script text.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kx::platform
