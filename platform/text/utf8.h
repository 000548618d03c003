// Script text beside UTF-8: the edges where it meets the rest of the system, and the case of UTF-8 within it.
#pragma once

#include <cstdint>
#include <cstring>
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

/// The encoding of a module, which decides how all of its text reads, enters and leaves: never the bytes of one text.
enum class ScriptEncoding : uint8_t {
    Utf8,  ///< A text that is well-formed UTF-8 reads as UTF-8, any other byte by byte. What enters keeps its bytes.
    Windows1252,  ///< Every text reads byte by byte in the code page. What enters is converted to it, and what leaves
                  ///< from it.
};

/// The byte that stands for a character from outside that the code page lacks, in a module in Windows-1252: the same at
/// every edge. The code page leaves it unassigned, so no text of the code page means it; it is no pattern character,
/// and the file statements refuse a name that holds it, which so never matches or names a file.
constexpr char kUnknownCharacter = '\x81';

/// Whether a name of a module in `encoding` holds kUnknownCharacter, and so names no file, folder or library: in one in
/// UTF-8 that byte is only itself.
inline bool NamesNothing(std::string_view name, ScriptEncoding encoding) {
    return encoding == ScriptEncoding::Windows1252 && name.find(kUnknownCharacter) != name.npos;
}

/// How a text is read character by character, by LCase and UCase, on its way out, and by the comparisons that ignore
/// case. No text mixes the two. In a module in Windows-1252 every text is read byte by byte, each byte a character of
/// the code page; in one in UTF-8, a text that is well-formed UTF-8 is read as UTF-8, and any other byte by byte.
enum class TextReading : uint8_t { CodePage, Utf8 };

/// Utf8 for text that is well-formed UTF-8 with a byte beyond ASCII.
TextReading ReadingOf(std::string_view text);

/// How a text of a module in `encoding` is read.
inline TextReading ReadingOf(std::string_view text, ScriptEncoding encoding) {
    return encoding == ScriptEncoding::Windows1252 ? TextReading::CodePage : ReadingOf(text);
}

/// One character of script text.
struct ScriptCharacter {
    std::optional<char> inCodePage;  ///< Its byte of the code page, if the code page has it.
    char32_t codePoint;              ///< That of a character that the code page lacks; 0 for one that it has.
    size_t length;                   ///< Its bytes in the text.
};

/// FrontCharacter of a byte beyond ASCII in text read as UTF-8.
ScriptCharacter FrontCharacterOfUtf8(std::string_view rest);

/// The character at the front of `rest`, a non-empty part of a text in `reading` that starts at a character. In a part
/// that was cut inside a character of UTF-8, each byte left of it stands for itself.
inline ScriptCharacter FrontCharacter(std::string_view rest, TextReading reading) {
    const char byte = rest.front();
    const bool isByte = static_cast<unsigned char>(byte) < 0x80 || reading == TextReading::CodePage;
    return isByte ? ScriptCharacter{byte, 0, 1} : FrontCharacterOfUtf8(rest);
}

/// Whether the byte at `at` of a text in `reading` starts a character, and does not continue one.
inline bool StartsCharacter(std::string_view text, size_t at, TextReading reading) {
    return reading == TextReading::CodePage || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

/// A source with bytes beyond ASCII that are not well-formed UTF-8 is in Windows-1252; every other is UTF-8.
ScriptEncoding EncodingOfSource(std::string_view source);

/// Script text going out, read sequence by sequence: each well-formed sequence of UTF-8 passes as it is, so that
/// scripts and data saved by other programs print and show properly, and each other byte is its character of the code
/// page. The result is always well-formed UTF-8.
std::string ToUtf8(std::string_view text);

/// Text of a module in `encoding` going out. From a module in Windows-1252 it is always converted from the code page,
/// with U+FFFD for kUnknownCharacter.
std::string ToUtf8(std::string_view text, ScriptEncoding encoding);

/// Text of a module in `encoding` for a console, which takes bytes: as ToUtf8, but in a module in UTF-8 a stray byte
/// that the code page leaves unassigned goes out as it is, as it does in a name.
std::string ToConsoleText(std::string_view text, ScriptEncoding encoding);

/// A name of a module in `encoding` going to the system: of a file, a folder, a program or a library. In a module in
/// UTF-8 a name is bytes, as the system's names are, and goes out unconverted, so that a name that came in names the
/// same file again and no other; in one in Windows-1252 it is converted from the code page.
std::string ToNativeName(std::string_view name, ScriptEncoding encoding);

/// The length of the longest start of `text` of at most `limit` bytes that keeps whole characters, as a text of a
/// module in `encoding` reads: in UTF-8 it does not end inside a well-formed sequence, and in Windows-1252, where every
/// byte is a character, it is simply the bytes that fit.
size_t WholeCharactersLength(std::string_view text, size_t limit, ScriptEncoding encoding);

/// The start of `text` that WholeCharactersLength keeps. Script text is cut to a limit only so: there is no cut that
/// does not know how its text reads.
inline std::string_view WholeCharactersPrefix(std::string_view text, size_t limit, ScriptEncoding encoding) {
    // Nearly every text fits, and so costs no call.
    return limit >= text.size() ? text : text.substr(0, WholeCharactersLength(text, limit, encoding));
}

/// Copies the longest start of `text` that keeps whole characters of `encoding` and fits in `size` bytes with a NUL
/// behind it, and returns its length: at most size - 1, and less when the last character that would fit does not fit
/// whole. Writes nothing, and returns 0, when the buffer is null or its size is not positive. Every copy of text into
/// a buffer of a set size goes through here, so that none of them ends inside a character.
size_t CopyTextBounded(char* buffer, ptrdiff_t size, std::string_view text, ScriptEncoding encoding);

/// UTF-8 coming in; nothing when it is ill-formed or has a character that the code page cannot spell.
std::optional<std::string> TryFromUtf8(std::string_view text);

/// UTF-8 coming in that must survive going out again (a path, a name of a stream, text for the editor): in the code
/// page when every character of it is there, and else left whole as it is. Where the bytes of the code page would
/// read as other UTF-8 on their way out (as "Ã©" would), the text is left as it is too, so that it always goes out as
/// it came.
std::string FromUtf8Losslessly(std::string_view text);

/// UTF-8 coming in to a module in Windows-1252: each character that the code page lacks, and each byte that is not a
/// part of well-formed UTF-8, becomes one kUnknownCharacter.
std::string InCodePage(std::string_view text);

/// Text from outside as a module in `encoding` spells it, so that it equals the same literal.
inline std::string IncomingText(std::string_view text, ScriptEncoding encoding) {
    return encoding == ScriptEncoding::Windows1252 ? InCodePage(text) : std::string{text};
}

/// `text` of a module in `from` as a module in `to` spells it: what an include holds, or a String that crosses a call
/// between modules.
std::string TextInEncoding(std::string_view text, ScriptEncoding from, ScriptEncoding to);

/// Script text in lower or upper case, from its first byte beyond ASCII on, into `out`, which has room for as many
/// bytes. Text read as UTF-8 is changed character by character, so that it stays so and keeps its length: a character
/// that the code page has takes its case from the code page, any other stays as it is. Other text changes byte by byte
/// in the code page.
void LowerCaseBeyondAscii(std::string_view text, char* out, ScriptEncoding encoding);
void UpperCaseBeyondAscii(std::string_view text, char* out, ScriptEncoding encoding);

/// The same for the whole text, as LCase and UCase give it. `encodingOf` gives the encoding of the text's module, and
/// is called only for a text with a byte beyond ASCII, so that ASCII costs no more than bytes.
template <void (*kChangeBeyondAscii)(std::string_view, char*, ScriptEncoding), class EncodingOf>
[[gnu::noinline]] void ChangeCaseBeyondAsciiOf(std::string_view rest, char* out, const EncodingOf& encodingOf) {
    kChangeBeyondAscii(rest, out, encodingOf());
}

template <char (*kChange)(char), void (*kChangeBeyondAscii)(std::string_view, char*, ScriptEncoding), class EncodingOf>
void ChangeCase(std::string_view text, char* out, const EncodingOf& encodingOf) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Out of line, so that the loop over ASCII keeps its registers to itself.
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return ChangeCaseBeyondAsciiOf<kChangeBeyondAscii>(text.substr(i), out + i, encodingOf);
        out[i] = kChange(text[i]);
    }
}

inline void ToLowerCase(std::string_view text, char* out, ScriptEncoding encoding) {
    ChangeCase<ToLower, LowerCaseBeyondAscii>(text, out, [encoding] { return encoding; });
}

inline void ToUpperCase(std::string_view text, char* out, ScriptEncoding encoding) {
    ChangeCase<ToUpper, UpperCaseBeyondAscii>(text, out, [encoding] { return encoding; });
}

/// Whether every byte of `text` is ASCII, which the code page and UTF-8 spell alike. Eight bytes at a time, since
/// every name that comes in from outside is asked, the host's registrations at start-up too.
[[gnu::always_inline]] inline bool IsAscii(std::string_view text) {
    constexpr uint64_t kHighBits = 0x8080808080808080;
    const auto wordAt = [&](size_t position) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + position, sizeof word);
        return word;
    };
    uint64_t bytes = 0;
    if (text.size() < sizeof bytes) {
        for (const char c : text) bytes |= static_cast<unsigned char>(c);
        return (bytes & kHighBits) == 0;
    }
    for (size_t position = 0; position + sizeof bytes < text.size(); position += sizeof bytes)
        bytes |= wordAt(position);
    // The last eight bytes, some of them perhaps read already.
    return ((bytes | wordAt(text.size() - sizeof bytes)) & kHighBits) == 0;
}

/// A name as the code page spells it. Names take only letters that the code page has, so a name that is well-formed
/// UTF-8 (as a host or the script editor may give it) is spelt in the code page, and any other stands as it is. The
/// engine keeps every name so, and compares names byte by byte ignoring case: a name from outside is spelt so once,
/// where it comes in (CodePageName), and a name that a script writes in UTF-8 when it is compiled.
std::string NameInCodePage(std::string_view name);

/// How a message reads a name that the engine keeps: byte by byte, as the code page spells it.
inline constexpr ScriptEncoding kNameEncoding = ScriptEncoding::Windows1252;

/// How text reads that is no script's: a host's, the system's (paths, file names) and the engine's own. It is UTF-8
/// where it is well-formed, and a cut keeps its sequences whole.
inline constexpr ScriptEncoding kHostEncoding = ScriptEncoding::Utf8;

/// A name that comes in, spelt as NameInCodePage spells it for as long as this lives. A name in plain ASCII, as nearly
/// every one is, is neither copied nor converted.
class CodePageName {
public:
    [[gnu::always_inline]] explicit CodePageName(std::string_view name) : name_(name) {
        if (!IsAscii(name)) [[unlikely]]
            spell();
    }
    CodePageName(const CodePageName&) = delete;
    CodePageName& operator=(const CodePageName&) = delete;

    operator std::string_view() const { return name_; }

private:
    void spell();

    std::optional<std::string> spelt_;  ///< Only for a name beyond ASCII, so that one in ASCII costs nothing to hold.
    std::string_view name_;
};

/// UTF-8 coming in, with '?' for each character that the code page lacks. Ill-formed text passes unchanged.
std::string FromUtf8(std::string_view text);

}  // namespace kx::platform
