/*
 * Converts script text one byte at a time, so a result is as long as its input. The case functions
 * and both code page conversions hand a character function to one shared mapper. On the way to
 * code page 437, a letter without a counterpart falls back on its plain letter.
 */
#include "platform/text/code_page.h"

#include <algorithm>

#include "platform/text/utf8.h"

namespace kx::platform {

// `letter` must pass IsLetter, which callers test first. 0xC9 is lowered to 0xE9 and picks entry
// 9, "e". The result views static text.
std::string_view PlainLetters(char letter) {
    static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz";
    static constexpr std::string_view kFromE0 = "aaaaaa?ceeeeiiiidnooooo?ouuuuyty";
    switch (const char lower = ToLower(letter)) {
        case '\xE6': return "ae";
        case '\x9C': return "oe";
        case '\xDF': return "ss";
        case '\xFE': return "th";
        case '\x9A': return "s";
        case '\x9E': return "z";
        default:
            return IsAsciiLetter(lower) ? kAlphabet.substr(lower - 'a', 1)
                                        : kFromE0.substr(static_cast<unsigned char>(lower) - 0xE0, 1);
    }
}

namespace {

/// Bytes 0x80 to 0xFF of code page 437.
constexpr std::u16string_view kOemHighHalf =
    u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// Position and byte differ by exactly 0x80 both ways, so a dropped character would shift all that
// follow.
static_assert(kOemHighHalf.size() == 128);

char ToOemCharacter(char c) {
    if (static_cast<unsigned char>(c) < 0x80) return c;
    // 0xE9 is found at index 2 and becomes 0x82.
    if (const size_t at = kOemHighHalf.find(ToUnicode(c)); at != kOemHighHalf.npos) return static_cast<char>(0x80 + at);
    if (!IsLetter(c)) return '_';
    // One byte must yield one, so a ligature keeps its first letter: 0x8C becomes 'O'.
    const char plain = PlainLetters(c).front();
    return c == ToLower(c) ? plain : ToUpper(plain);
}

char FromOemCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 ? c : FromUnicode(kOemHighHalf[byte - 0x80]).value_or('_');
}

std::string Mapped(std::string_view text, char (*map)(char)) {
    std::string result{text};
    std::transform(result.begin(), result.end(), result.begin(), map);
    return result;
}

}  // namespace

std::string LowerCased(std::string_view text) {
    return Mapped(text, ToLower);
}

std::string UpperCased(std::string_view text) {
    return Mapped(text, ToUpper);
}

std::string ToOem(std::string_view text) {
    return Mapped(text, ToOemCharacter);
}

std::string FromOem(std::string_view text) {
    return Mapped(text, FromOemCharacter);
}

}  // namespace kx::platform
