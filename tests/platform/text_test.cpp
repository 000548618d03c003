#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/text/code_page.h"
#include "platform/text/collation.h"
#include "platform/text/utf8.h"

namespace kx::platform {
namespace {

TEST(CodePage, CaseCoversAccentedLettersAndNothingElse) {
    EXPECT_EQ(UpperCased("a\xE9\x9A\xFF\xDF\xF7_1"), "A\xC9\x8A\x9F\xDF\xF7_1");
    EXPECT_EQ(LowerCased("A\xC9\x8A\x9F\xD7[@"), "a\xE9\x9A\xFF\xD7[@");
}

TEST(CodePage, DictionaryOrder) {
    const std::string_view ascending[] = {"",     "_",       "~",       "1",    "a",     "ab",
                                          "cote", "cot\xE9", "c\xF4te", "COTF", "\xE9z", "f"};
    for (size_t i = 1; i < std::size(ascending); ++i) {
        EXPECT_EQ(CompareText(ascending[i - 1], ascending[i]), -1) << i;
        EXPECT_EQ(CompareText(ascending[i], ascending[i - 1]), 1) << i;
    }
    EXPECT_EQ(CompareText("Stra\xDF"
                          "e \xC6 \x9C",
                          "STRASSE ae OE"),
              0);
}

TEST(CodePage, Oem) {
    EXPECT_EQ(ToOem("\xE9\xC8\x80"),
              "\x82"
              "E_");
    EXPECT_EQ(FromOem("\x82\xB0"), "\xE9_");
}

TEST(Utf8, EitherEncodingGoesOutRight) {
    EXPECT_EQ(ToUtf8("caf\xE9 \x80"), "café €");
    EXPECT_EQ(ToUtf8("café 日本"), "café 日本");
    EXPECT_EQ(ToUtf8("\xC0\xAF"), "À¯");  // An overlong '/' is not UTF-8.
    // Amid the code page, as the script editor stores what is typed, a character that the code page lacks is UTF-8.
    EXPECT_EQ(ToUtf8("caf\xE9 \xE2\x86\x92 \xC3\xA9\xC4\x80"), "café → Ã©Ā");
}

TEST(Utf8, ASourceIsInWindows1252OnlyWhenItIsNotUtf8) {
    const std::string ascii(37, 'a');
    for (const auto& [source, encoding] : std::initializer_list<std::pair<std::string, ScriptEncoding>>{
             {"", ScriptEncoding::Utf8},
             {ascii, ScriptEncoding::Utf8},
             {ascii + "é\n' ☕", ScriptEncoding::Utf8},
             {"caf\xE9", ScriptEncoding::Windows1252},
             {ascii + "\xE9", ScriptEncoding::Windows1252},
             {ascii + "é\xE2\x86\x92\x80", ScriptEncoding::Windows1252},
         }) {
        EXPECT_EQ(EncodingOfSource(source), encoding) << source;
    }
    // At every place of texts long and short, an accent decides it.
    for (size_t length = 1; length < 200; ++length) {
        for (size_t at = 0; at < length; ++at) {
            std::string text(length, 'a');
            text[at] = '\xE9';
            ASSERT_EQ(EncodingOfSource(text), ScriptEncoding::Windows1252) << length << " " << at;
            ASSERT_EQ(EncodingOfSource(text.replace(at, 1, "é")), ScriptEncoding::Utf8) << length << " " << at;
        }
    }
}

TEST(Utf8, AWindows1252ModuleGetsEachCharacterInTheCodePageWhereItCan) {
    for (const auto& [text, spelt] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"plain", "plain"},
             {"café €", "caf\xE9 \x80"},
             {"é→.txt", "\xE9\xE2\x86\x92.txt"},  // as the script editor stores it when it is typed
             {"日本", "日本"},
             {"caf\xE9", "caf\xE9"},  // not UTF-8: it could only be named again as it is
             {"Ã©", "Ã©"},            // "\xC3\xA9" would go out as "é"
             {"Ä€→", "Ä€→"},          // "\xC4\x80" would go out as "Ā"
         }) {
        EXPECT_EQ(FromUtf8ByCharacter(text), spelt) << text;
        EXPECT_EQ(IncomingText(text, ScriptEncoding::Windows1252), spelt) << text;
        EXPECT_EQ(IncomingText(text, ScriptEncoding::Utf8), text) << text;
    }
}

/// The UTF-8 of a character.
std::string Utf8Of(char32_t c) {
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    const int trailing = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    const char32_t lead = (0xFF00 >> (trailing + 1)) & 0xFF;
    std::string text(1, static_cast<char>(lead | c >> (6 * trailing)));
    for (int i = trailing - 1; i >= 0; --i) text += static_cast<char>(0x80 | (c >> (6 * i) & 0x3F));
    return text;
}

TEST(Utf8, WhatComesInToWindows1252GoesOutAsItCame) {
    // Every character alone: in the code page if it has it, else as it came.
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string text = Utf8Of(c);
        const std::optional<char> byte = FromUnicode(c);
        const std::string spelt = FromUtf8ByCharacter(text);
        ASSERT_EQ(spelt, byte ? std::string(1, *byte) : text) << static_cast<uint32_t>(c);
        ASSERT_EQ(ToUtf8(spelt), text) << static_cast<uint32_t>(c);
    }
    // Every pair of the code page's characters and some that it lacks, in a name: going out undoes coming in.
    std::vector<std::string> characters;
    for (int code = 1; code < 256; ++code) characters.push_back(Utf8Of(ToUnicode(static_cast<char>(code))));
    for (const char32_t c : {0x80, 0x100, 0x394, 0x2192, 0x65E5, 0x1F600}) characters.push_back(Utf8Of(c));
    for (const std::string& first : characters) {
        for (const std::string& second : characters) {
            const std::string name = "a" + first + second + ".txt";
            ASSERT_EQ(ToUtf8(FromUtf8ByCharacter(name)), name);
        }
    }
}

TEST(Utf8, ComingIn) {
    EXPECT_EQ(FromUtf8("é€日"), "\xE9\x80?");
    EXPECT_FALSE(TryFromUtf8("日"));
    for (const std::string text : {"é", "é日", "Ã©"}) EXPECT_EQ(ToUtf8(FromUtf8Losslessly(text)), text);
}

TEST(Utf8, CaseChangesKeepTheTextsEncoding) {
    const auto cased = [](std::string_view text, bool upper) {
        std::string out(text.size(), '\0');
        upper ? ToUpperCase(text, out.data()) : ToLowerCase(text, out.data());
        return out;
    };
    struct Case {
        std::string_view text, lower, upper;
    };
    for (const auto& [text, lower, upper] : {
             Case{"CAFÉ œuvre ☕ Ÿ ß", "café œuvre ☕ ÿ ß", "CAFÉ ŒUVRE ☕ Ÿ ß"},
             Case{"Caf\xE9 \x9C", "caf\xE9 \x9C", "CAF\xC9 \x8C"},
             Case{"\xC3\x89\xC9", "\xE3\x89\xE9", "\xC3\x89\xC9"},  // Not UTF-8, so bytes of the code page.
             Case{"\xC9\xE2\x86\x92\xE9", "\xE9\xE2\x86\x92\xE9", "\xC9\xE2\x86\x92\xC9"},  // and an arrow amid them
         }) {
        EXPECT_EQ(cased(text, false), lower) << text;
        EXPECT_EQ(cased(text, true), upper) << text;
    }
    // Each character of the code page changes the same in either encoding.
    for (int code = 1; code < 256; ++code) {
        const std::string byte(1, static_cast<char>(code));
        EXPECT_EQ(cased(ToUtf8(byte), false), ToUtf8(LowerCased(byte))) << code;
        EXPECT_EQ(cased(ToUtf8(byte), true), ToUtf8(UpperCased(byte))) << code;
    }
}

}  // namespace
}  // namespace kx::platform
