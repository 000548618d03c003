// Script text is bytes in Windows-1252. These are its character classes and cases, from our own tables:
// case mapping enters stored signatures, so it must never depend on the locale.
#pragma once

#include <string>
#include <string_view>

namespace kx::platform {

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr char ToLower(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
    if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) return static_cast<char>(byte + 0x20);
    if (byte == 0x8A || byte == 0x8C || byte == 0x8E) return static_cast<char>(byte + 0x10);  // S caron, OE, Z caron
    return byte == 0x9F ? '\xFF' : c;                                                         // Y diaeresis
}

constexpr char ToUpper(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
    if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return static_cast<char>(byte - 0x20);
    if (byte == 0x9A || byte == 0x9C || byte == 0x9E) return static_cast<char>(byte - 0x10);
    return byte == 0xFF ? '\x9F' : c;
}

/// A letter, with or without an accent.
constexpr bool IsLetter(char c) {
    return ToLower(c) != ToUpper(c) || c == '\xDF';
}

constexpr bool IsLetterOrDigit(char c) {
    return IsLetter(c) || IsDigit(c);
}

/// Whether `c` starts a two-byte character. This code page has none.
constexpr bool IsLeadByte(char) {
    return false;
}

/// Byte by byte, as names and stored signatures need. LCase and UCase also heed UTF-8 (utf8.h).
std::string LowerCased(std::string_view text);
std::string UpperCased(std::string_view text);

/// Equality of names: plain case folding.
constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && ToLower(a[i]) != ToLower(b[i])) return false;
    }
    return true;
}

/// The plain lower-case letters that a letter sorts as: one, or two for a ligature, the sharp s and the thorn.
std::string_view PlainLetters(char letter);

/// Script text in code page 437, and back. A character that the other side lacks becomes its plain letter or '_'.
std::string ToOem(std::string_view text);
std::string FromOem(std::string_view text);

}  // namespace kx::platform
