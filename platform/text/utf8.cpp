/*
 * Moves text between UTF-8 and a code page of one byte per character, and finds out which of the
 * two a given text is. TakeCharacter decodes and validates one sequence at the front of a view,
 * and the checks, conversions, case changes and cuts below are built on it. ToUnicode and
 * FromUnicode map single characters through kHighControls, the one table, which is constant, so
 * the functions share no changing state. Several of them first pass over leading ASCII with
 * AsciiRunLength, as it is the same in both encodings. When decoding fails the view has not moved,
 * and each caller decides what becomes of the byte there.
 */
#include "platform/text/utf8.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kx::platform {

namespace {

/// Bytes 0x80 to 0x9F; all others are their own code points. The five unassigned bytes stand for themselves.
constexpr char16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

/// What kUnknownCharacter shows as outside.
constexpr char16_t kReplacementCharacter = 0xFFFD;

}  // namespace

std::optional<char32_t> TakeCharacter(std::string_view& text) {
    const auto lead = static_cast<unsigned char>(text.front());
    // Length 0 marks a byte that cannot lead: 0x80 to 0xBF continue a sequence, 0xC0 and 0xC1
    // could only start overlong forms of ASCII, and from 0xF5 on the result would lie beyond
    // U+10FFFF.
    const size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || length > text.size()) return std::nullopt;

    // The shift leaves the payload bits of the lead: 0x1F, 0x0F or 0x07 for two, three or four
    // bytes. So E2 82 AC gives 2, then 0x82, then 0x20AC.
    char32_t character = length == 1 ? lead : lead & (0x7F >> length);
    for (const char next : text.substr(1, length - 1)) {
        if ((next & 0xC0) != 0x80) return std::nullopt;
        character = character << 6 | (next & 0x3F);
    }
    // The smallest code point that needs each length, indexed by it. The lead alone does not rule
    // out every bad sequence: E0 80 80 decodes to 0, ED A0 80 to the surrogate 0xD800, and F4 90
    // 80 80 to 0x110000.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool isSurrogate = character >= 0xD800 && character <= 0xDFFF;
    if (character < kSmallest[length] || character > 0x10FFFF || isSurrogate) return std::nullopt;
    // The view moves only once every check has passed, so that callers can still reach the
    // offending byte after a failure.
    text.remove_prefix(length);
    return character;
}

namespace {

// Three bytes are enough for any char16_t. Surrogates would come out ill-formed, but callers pass
// what ToUnicode gives or U+FFFD, and neither is one.
void AppendUtf8(std::string& text, char16_t character) {
    if (character < 0x80) {
        text += static_cast<char>(character);
        return;
    }
    if (character < 0x800) {
        text += static_cast<char>(0xC0 | character >> 6);
    } else {
        text += static_cast<char>(0xE0 | character >> 12);
        text += static_cast<char>(0x80 | (character >> 6 & 0x3F));
    }
    text += static_cast<char>(0x80 | (character & 0x3F));
}

// Ill-formed input fails the whole text whatever `replacement` is; that only stands in for a
// well-formed character that the code page lacks. Without it, one such character fails the text
// too.
std::optional<std::string> Decode(std::string_view text, std::optional<char> replacement) {
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        const auto character = TakeCharacter(text);
        if (!character) return std::nullopt;
        const auto byte = FromUnicode(*character);
        if (!byte && !replacement) return std::nullopt;
        result += byte ? *byte : *replacement;
    }
    return result;
}

/// How many bytes at the front of `text` are surely ASCII: all of a run of it, but for up to 7 bytes at its end.
/// Sources are long and mostly ASCII, and are passed over a block at a time.
size_t AsciiRunLength(std::string_view text) {
    const char* const start = text.data();
    const char* next = start;
    const char* const end = start + text.size();
#if defined(__SSE2__)
    constexpr size_t kBlock = 4 * sizeof(__m128i);
    for (; static_cast<size_t>(end - next) >= kBlock; next += kBlock) {
        const auto load = [&](size_t offset) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(next + offset));
        };
        // A byte beyond ASCII has its top bit set, so one OR of the four vectors shows whether any
        // of the 64 bytes has it. On a hit `next` stays at the start of the block, and the loop
        // below narrows the place down to eight bytes.
        const __m128i any = _mm_or_si128(_mm_or_si128(load(0), load(16)), _mm_or_si128(load(32), load(48)));
        if (_mm_movemask_epi8(any) != 0) break;
    }
#endif
    constexpr uint64_t kHighBits = 0x8080808080808080;
    for (; static_cast<size_t>(end - next) >= sizeof(uint64_t); next += sizeof(uint64_t)) {
        uint64_t word;
        // Copied rather than read through a cast pointer, as `next` may have any alignment.
        std::memcpy(&word, next, sizeof word);
        if ((word & kHighBits) != 0) break;
    }
    return static_cast<size_t>(next - start);
}

template <char (*kChange)(char)>
void ChangeCaseBeyondAscii(std::string_view text, char* out, ScriptEncoding encoding) {
    // A reading of Utf8 means that the text has been found well-formed, so FrontCharacter below
    // meets whole sequences. Callers may pass just the part from the first byte beyond ASCII on,
    // since ASCII before it would not alter the reading.
    if (ReadingOf(text, encoding) == TextReading::CodePage) {
        std::transform(text.begin(), text.end(), out, kChange);
        return;
    }
    while (!text.empty()) {
        const ScriptCharacter character = FrontCharacter(text, TextReading::Utf8);
        const char* const start = text.data();
        text.remove_prefix(character.length);
        if (!character.inCodePage) {
            out = std::copy_n(start, character.length, out);  // it has no case to change
        } else if (character.length == 1) {
            *out++ = kChange(*character.inCodePage);
        } else {
            // The code page's letters and their other cases are all two bytes long in UTF-8, so the text keeps its
            // length.
            const char32_t changed = ToUnicode(kChange(*character.inCodePage));
            // Holds the output to the two bytes that were read: 0xE9 is written as C3 A9. A
            // character of three bytes, such as the euro sign, is in the code page too, and goes
            // to the branch that copies its bytes.
            if (character.length == 2 && changed >= 0x80 && changed < 0x800) {
                *out++ = static_cast<char>(0xC0 | changed >> 6);
                *out++ = static_cast<char>(0x80 | (changed & 0x3F));
            } else {
                out = std::copy_n(start, character.length, out);
            }
        }
    }
}

}  // namespace

void LowerCaseBeyondAscii(std::string_view text, char* out, ScriptEncoding encoding) {
    ChangeCaseBeyondAscii<ToLower>(text, out, encoding);
}

void UpperCaseBeyondAscii(std::string_view text, char* out, ScriptEncoding encoding) {
    ChangeCaseBeyondAscii<ToUpper>(text, out, encoding);
}

char16_t ToUnicode(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

// Code points from 0x80 to 0x9F must go through the table, not straight to a byte: U+0081 is in it
// and gives 0x81, but U+0080 is not and gives nothing, as byte 0x80 means U+20AC.
std::optional<char> FromUnicode(char32_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return static_cast<char>(character);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == character) return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

bool IsWellFormedUtf8(std::string_view text) {
    // The run holds nothing but ASCII, so what is left still starts at a character.
    text.remove_prefix(AsciiRunLength(text));
    while (!text.empty()) {
        if (!TakeCharacter(text)) return false;
    }
    return true;
}

ScriptEncoding EncodingOfSource(std::string_view source) {
    return IsWellFormedUtf8(source) ? ScriptEncoding::Utf8 : ScriptEncoding::Windows1252;
}

TextReading ReadingOf(std::string_view text) {
    const size_t ascii = AsciiRunLength(text);
    // AsciiRunLength may stop short of the first byte beyond ASCII, so the rest is searched byte
    // by byte. Pure ASCII ends as CodePage, which reads it the same and more cheaply.
    for (size_t i = ascii; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return IsWellFormedUtf8(text.substr(i)) ? TextReading::Utf8 : TextReading::CodePage;
    }
    return TextReading::CodePage;
}

/// A byte beyond ASCII in UTF-8.
ScriptCharacter FrontCharacterOfUtf8(std::string_view rest) {
    std::string_view after = rest;
    const std::optional<char32_t> character = TakeCharacter(after);
    // A sequence that is cut short or ill-formed gives up one byte, so a caller that steps by the
    // length still gets ahead.
    if (!character) return {rest.front(), 0, 1};
    const std::optional<char> inCodePage = FromUnicode(*character);
    return {inCodePage, inCodePage ? 0 : *character, rest.size() - after.size()};
}

namespace {

/// Each well-formed sequence as it is, and each other byte as its character of the code page; or as the byte itself,
/// where the code page leaves it unassigned and `unassigned` says so.
enum class Unassigned : bool { AsCharacter, AsByte };

std::string ReadBySequence(std::string_view text, Unassigned unassigned) {
    const size_t ascii = AsciiRunLength(text);
    if (IsWellFormedUtf8(text.substr(ascii))) return std::string{text};
    std::string result{text.substr(0, ascii)};
    // A guess, not a bound: a stray 0x80 becomes the three bytes E2 82 AC, and the string then
    // grows if it must.
    result.reserve(text.size() * 2);
    text.remove_prefix(ascii);
    while (!text.empty()) {
        const std::string_view rest = text;
        if (TakeCharacter(text)) {
            result.append(rest.substr(0, rest.size() - text.size()));
            continue;
        }
        const char byte = text.front();
        text.remove_prefix(1);
        const char16_t character = ToUnicode(byte);
        // ToUnicode gives an unassigned byte back as itself, while the assigned ones from 0x80 to
        // 0x9F map to above 0xFF. Equality within that range thus picks out 0x81, 0x8D, 0x8F, 0x90
        // and 0x9D.
        const bool isUnassigned =
            character == static_cast<unsigned char>(byte) && character >= 0x80 && character < 0xA0;
        if (isUnassigned && unassigned == Unassigned::AsByte) {
            result += byte;
        } else {
            AppendUtf8(result, character);
        }
    }
    return result;
}

}  // namespace

std::string ToUtf8(std::string_view text) {
    return ReadBySequence(text, Unassigned::AsCharacter);
}

std::string ToConsoleText(std::string_view text, ScriptEncoding encoding) {
    return encoding == ScriptEncoding::Utf8 ? ReadBySequence(text, Unassigned::AsByte) : ToUtf8(text, encoding);
}

std::string ToNativeName(std::string_view name, ScriptEncoding encoding) {
    return encoding == ScriptEncoding::Utf8 ? std::string{name} : ToUtf8(name, encoding);
}

size_t WholeCharactersLength(std::string_view text, size_t limit, ScriptEncoding encoding) {
    if (limit >= text.size()) return text.size();
    if (encoding == ScriptEncoding::Windows1252) return limit;
    // A sequence is at most four bytes long, so the one that the cut may fall in starts at most three bytes before it.
    for (size_t start = limit; start + 3 >= limit && start > 0; --start) {
        const auto byte = static_cast<unsigned char>(text[start - 1]);
        if (byte < 0x80) break;
        if ((byte & 0xC0) == 0x80) continue;
        std::string_view sequence = text.substr(start - 1);
        const size_t before = sequence.size();
        if (TakeCharacter(sequence) && start - 1 + (before - sequence.size()) > limit) return start - 1;
        break;
    }
    return limit;
}

size_t CopyTextBounded(char* buffer, ptrdiff_t size, std::string_view text, ScriptEncoding encoding) {
    if (buffer == nullptr || size <= 0) return 0;
    const auto room = static_cast<size_t>(size) - 1;
    // When the text fits, `room` may exceed its length, as copy stops at the end of the text. A
    // size of 1 leaves no room, and just the NUL is written.
    const size_t length = text.copy(buffer, text.size() <= room ? room : WholeCharactersLength(text, room, encoding));
    buffer[length] = '\0';
    return length;
}

std::string ToUtf8(std::string_view text, ScriptEncoding encoding) {
    if (encoding == ScriptEncoding::Utf8) return ToUtf8(text);
    const size_t ascii = AsciiRunLength(text);
    std::string result{text.substr(0, ascii)};
    result.reserve(text.size() * 2);
    // kUnknownCharacter is tested before the mapping, since ToUnicode would turn it into the
    // control U+0081.
    for (const char byte : text.substr(ascii))
        AppendUtf8(result, byte == kUnknownCharacter ? kReplacementCharacter : ToUnicode(byte));
    return result;
}

std::optional<std::string> TryFromUtf8(std::string_view text) {
    return Decode(text, std::nullopt);
}

std::string InCodePage(std::string_view text) {
    const size_t ascii = AsciiRunLength(text);
    std::string result{text.substr(0, ascii)};
    text.remove_prefix(ascii);
    while (!text.empty()) {
        const std::optional<char32_t> character = TakeCharacter(text);
        const std::optional<char> byte = character ? FromUnicode(*character) : std::nullopt;
        // TakeCharacter did not move the view, so without this step the loop would never end. E2
        // 82 with its last byte missing thus becomes two unknown characters, one for each byte.
        if (!character) text.remove_prefix(1);
        result += byte.value_or(kUnknownCharacter);
    }
    return result;
}

std::string TextInEncoding(std::string_view text, ScriptEncoding from, ScriptEncoding to) {
    using enum ScriptEncoding;
    if (from == to || IsAscii(text)) return std::string{text};
    // With two encodings and `from` unlike `to`, the source can only be Windows-1252 here.
    if (to == Utf8) return ToUtf8(text, Windows1252);
    // A UTF-8 module reads a text that is not well-formed UTF-8 byte by byte in the code page already.
    return IsWellFormedUtf8(text) ? InCodePage(text) : std::string{text};
}

std::string FromUtf8(std::string_view text) {
    // With a replacement given, Decode fails for ill-formed text alone, and that is what falls
    // back to the input.
    return Decode(text, '?').value_or(std::string{text});
}

std::string FromUtf8Losslessly(std::string_view text) {
    if (IsAscii(text)) return std::string{text};  // the same in either
    const auto converted = TryFromUtf8(text);
    // Converting back proves that nothing is lost. "Ã©" comes in as C3 83 C2 A9 and converts to C3
    // A9, which ToUtf8 would pass on as "é"; the two differ, so the original is kept.
    return converted && ToUtf8(*converted) == text ? *converted : std::string{text};
}

void CodePageName::spell() {
    // The view moves from the caller's characters to the string held in this object. A copied view
    // would still point into the first object, so the class must stay uncopyable while it works
    // this way.
    name_ = spelt_.emplace(NameInCodePage(name_));
}

std::string NameInCodePage(std::string_view name) {
    if (IsAscii(name)) return std::string{name};
    // All or nothing: a single character that the code page lacks leaves the whole name in its
    // original bytes.
    return TryFromUtf8(name).value_or(std::string{name});
}

}  // namespace kx::platform
