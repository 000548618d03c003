#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "platform/text/code_page.h"
#include "platform/text/collation.h"
#include "platform/text/line_ends.h"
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
        EXPECT_EQ(CompareText(ascending[i - 1], ascending[i], ScriptEncoding::Utf8), -1) << i;
        EXPECT_EQ(CompareText(ascending[i], ascending[i - 1], ScriptEncoding::Utf8), 1) << i;
    }
    EXPECT_EQ(CompareText("Stra\xDF"
                          "e \xC6 \x9C",
                          "STRASSE ae OE", ScriptEncoding::Utf8),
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
    // Shown text is read sequence by sequence: each well-formed one as itself, each stray byte in the code page.
    EXPECT_EQ(ToUtf8("caf\xE9 \xE2\x86\x92 \xC3\xA9\xC4\x80"), "café → éĀ");
    EXPECT_EQ(ToUtf8("\xE9 caf\xC3\xA9 \xE2\x82"), "é café â‚");
    // A module in Windows-1252 reads every byte in the code page.
    EXPECT_EQ(ToUtf8("caf\xC3\xA9 \x81", ScriptEncoding::Windows1252), "cafÃ© �");
    // A byte that the code page leaves unassigned: a character for windows and the bus, the byte itself for a console
    // and for a name, which are bytes.
    EXPECT_EQ(ToUtf8("\x81\xC3\xA9"), "\xC2\x81\xC3\xA9");
    EXPECT_EQ(ToConsoleText("\x81\xC3\xA9\xE9", ScriptEncoding::Utf8), "\x81\xC3\xA9\xC3\xA9");
    EXPECT_EQ(ToConsoleText("\x81\xE9", ScriptEncoding::Windows1252), "�é");
    EXPECT_EQ(ToNativeName("bad\xFF\x81\xC3\xA9", ScriptEncoding::Utf8), "bad\xFF\x81\xC3\xA9");
    EXPECT_EQ(ToNativeName("bad\xFF\xC3\xA9", ScriptEncoding::Windows1252), "badÿÃ©");
}

TEST(Utf8, ACutKeepsWholeCharacters) {
    // In Windows-1252 every byte is a character, even where the bytes would form UTF-8.
    struct Case {
        std::string_view text;
        size_t limit, inUtf8, inCodePage;
    };
    for (const auto& [text, limit, inUtf8, inCodePage] : {
             Case{"ab\xE2\x82\xAC", 2, 2, 2},
             Case{"ab\xE2\x82\xAC", 3, 2, 3},
             Case{"ab\xE2\x82\xAC", 4, 2, 4},
             Case{"ab\xE2\x82\xAC", 5, 5, 5},
             Case{"ab\xE2\x82\xAC", 9, 5, 5},
             Case{"\xF0\x9F\x98\x80x", 3, 0, 3},
             Case{"\xF0\x9F\x98\x80x", 4, 4, 4},
             Case{"a\xE9\xE9\xE9", 2, 2, 2},          // stray bytes are characters of their own
             Case{"a\xE2\x82\xE2\x82\xAC", 3, 3, 3},  // a broken sequence before a whole one
             Case{"a\xE2\x82\xE2\x82\xAC", 5, 3, 5},
         }) {
        EXPECT_EQ(WholeCharactersLength(text, limit, ScriptEncoding::Utf8), inUtf8) << text << " " << limit;
        EXPECT_EQ(WholeCharactersLength(text, limit, ScriptEncoding::Windows1252), inCodePage) << text << " " << limit;
    }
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

/// The UTF-8 of a character.
std::string Utf8Of(char32_t c) {
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    const int trailing = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    const char32_t lead = (0xFF00 >> (trailing + 1)) & 0xFF;
    std::string text(1, static_cast<char>(lead | c >> (6 * trailing)));
    for (int i = trailing - 1; i >= 0; --i) text += static_cast<char>(0x80 | (c >> (6 * i) & 0x3F));
    return text;
}

TEST(Utf8, AWindows1252ModuleGetsTheCodePageAndOneReplacementForWhatItLacks) {
    struct Case {
        std::string_view text, lossless, inCodePage;
    };
    for (const auto& [text, lossless, inCodePage] : {
             Case{"plain", "plain", "plain"}, Case{"café €", "caf\xE9 \x80", "caf\xE9 \x80"},
             Case{"é→.txt", "é→.txt", "\xE9\x81.txt"}, Case{"日本", "日本", "\x81\x81"},
             Case{"caf\xE9", "caf\xE9", "caf\x81"},  // not UTF-8: that byte is no character
             Case{"Ã©", "Ã©", "\xC3\xA9"}, Case{"Ä€→", "Ä€→", "\xC4\x80\x81"},
             Case{"\xEF\xBF\xBD\xC2\x81", "\xEF\xBF\xBD\xC2\x81",
                  "\x81\x81"},  // U+FFFD and U+0081 are replacements too
         }) {
        EXPECT_EQ(FromUtf8Losslessly(text), lossless) << text;
        EXPECT_EQ(IncomingText(text, ScriptEncoding::Windows1252), inCodePage) << text;
        EXPECT_EQ(IncomingText(text, ScriptEncoding::Utf8), text) << text;
    }
    static_assert(std::string_view{"?*#[]!-"}.find(kUnknownCharacter) == std::string_view::npos);
}

// Every pair of bytes, and so every pair whose bytes would also spell UTF-8 ("ß“" is DF 93): a module in Windows-1252
// sends each byte out as its character of the code page, and gets the same bytes back.
TEST(Utf8, AWindows1252ModuleSendsEveryByteOutAsItsCharacter) {
    std::string single[256];
    for (int code = 1; code < 256; ++code) {
        single[code] = ToUtf8(std::string(1, static_cast<char>(code)), ScriptEncoding::Windows1252);
        ASSERT_EQ(single[code], code == 0x81 ? "\uFFFD" : Utf8Of(ToUnicode(static_cast<char>(code)))) << code;
    }
    for (int x = 1; x < 256; ++x) {
        for (int y = 1; y < 256; ++y) {
            const std::string pair{static_cast<char>(x), static_cast<char>(y)};
            const std::string out = ToUtf8(pair, ScriptEncoding::Windows1252);
            ASSERT_EQ(out, single[x] + single[y]) << x << " " << y;
            ASSERT_EQ(IncomingText(out, ScriptEncoding::Windows1252), pair) << x << " " << y;
        }
    }
}

TEST(Utf8, WhatComesInToWindows1252GoesOutAsItCame) {
    // Every character alone: in the code page if it has it, else as it came.
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string text = Utf8Of(c);
        const std::optional<char> byte = FromUnicode(c);
        const std::string spelt = FromUtf8Losslessly(text);
        ASSERT_EQ(spelt, byte ? std::string(1, *byte) : text) << static_cast<uint32_t>(c);
        ASSERT_EQ(ToUtf8(spelt), text) << static_cast<uint32_t>(c);
    }
    // Every pair of the code page's characters and some that it lacks, in a name: going out undoes coming in, and a
    // name with a character that the code page lacks keeps its UTF-8 whole.
    std::vector<std::string> characters;
    for (int code = 1; code < 256; ++code) characters.push_back(Utf8Of(ToUnicode(static_cast<char>(code))));
    for (const char32_t c : {0x80, 0x100, 0x394, 0x2192, 0x65E5, 0x1F600}) characters.push_back(Utf8Of(c));
    for (const std::string& first : characters) {
        for (const std::string& second : characters) {
            const std::string name = "a" + first + second + ".txt";
            const std::string spelt = FromUtf8Losslessly(name);
            ASSERT_EQ(ToUtf8(spelt), name);
            if (!TryFromUtf8(name)) {
                ASSERT_EQ(spelt, name);
            } else if (spelt != name) {
                ASSERT_EQ(spelt, *TryFromUtf8(name));
            }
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
        upper ? ToUpperCase(text, out.data(), ScriptEncoding::Utf8)
              : ToLowerCase(text, out.data(), ScriptEncoding::Utf8);
        return out;
    };
    struct Case {
        std::string_view text, lower, upper;
    };
    for (const auto& [text, lower, upper] : {
             Case{"CAFÉ œuvre ☕ Ÿ ß", "café œuvre ☕ ÿ ß", "CAFÉ ŒUVRE ☕ Ÿ ß"},
             Case{"Caf\xE9 \x9C", "caf\xE9 \x9C", "CAF\xC9 \x8C"},
             Case{"\xC3\x89\xC9", "\xE3\x89\xE9", "\xC3\x89\xC9"},  // Not UTF-8, so bytes of the code page.
             // Bytes that would spell an arrow in UTF-8 amid them are "â†’" all the same.
             Case{"\xC9\xE2\x86\x92\xE9", "\xE9\xE2\x86\x92\xE9", "\xC9\xC2\x86\x92\xC9"},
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

TEST(Utf8, TextOfTheCodePageIsReadByteByByteWhereItsBytesWouldBeUtf8) {
    const auto readAsCodePage = [](const std::string& text) {
        std::string out(text.size(), '\0'), utf8;
        for (const char byte : text) utf8 += Utf8Of(ToUnicode(byte));
        ToLowerCase(text, out.data(), ScriptEncoding::Utf8);
        EXPECT_EQ(out, LowerCased(text)) << utf8;
        ToUpperCase(text, out.data(), ScriptEncoding::Utf8);
        EXPECT_EQ(out, UpperCased(text)) << utf8;
        EXPECT_EQ(CompareText(text, utf8, ScriptEncoding::Utf8), 0) << utf8;
        EXPECT_TRUE(SameTextIgnoringCase(UpperCased(text), utf8)) << utf8;
        CharacterReader reader{text};
        for (size_t at = 0; at < text.size(); ++at) EXPECT_TRUE(reader.startsCharacter(at)) << utf8 << " at " << at;
        return !testing::Test::HasFailure();
    };
    // ß“ is DF 93, É» is C9 BB and é NBSP » is E9 A0 BB: each of them well-formed UTF-8 on its own.
    for (const std::string text : {"Fu\xDF\x93 \xAB"
                                   "CAF\xC9\xBB l'\xE9t\xE9\xA0\xBB",
                                   "\xAB"
                                   "CAF\xC9\xBB",
                                   "d\xE9j\xE0 \xE9\xA0\xBB"})
        ASSERT_TRUE(readAsCodePage(text));

    // Every letter of the code page followed by every byte 0x80-0xBF, and by two of them with a fixed seed, amid "«»",
    // which no UTF-8 has alone.
    std::vector<char> letters;
    for (int code = 0x80; code < 0x100; ++code) {
        if (IsLetter(static_cast<char>(code))) letters.push_back(static_cast<char>(code));
    }
    std::mt19937 random{1252};
    std::uniform_int_distribution<int> continuation{0x80, 0xBF};
    for (const char letter : letters) {
        for (int code = 0x80; code <= 0xBF; ++code) {
            ASSERT_TRUE(readAsCodePage(std::string{'\xAB', letter, static_cast<char>(code), '\xBB'}));
            for (int sample = 0; sample < 8; ++sample) {
                const char second = static_cast<char>(code), third = static_cast<char>(continuation(random));
                ASSERT_TRUE(readAsCodePage(std::string{'\xAB', letter, second, third, '\xBB'}));
            }
        }
    }
}

// Every pair of bytes, many of which spell a character of UTF-8 ("É…" is C9 85): a text of a module in Windows-1252 is
// read byte by byte by the case changes and by every comparison that ignores case, whatever its bytes.
TEST(Utf8, AWindows1252ModuleReadsEveryPairOfBytesInTheCodePage) {
    constexpr ScriptEncoding kCodePage = ScriptEncoding::Windows1252;
    for (int x = 1; x < 256; ++x) {
        for (int y = 1; y < 256; ++y) {
            const std::string pair{static_cast<char>(x), static_cast<char>(y)};
            const std::string upper = UpperCased(pair), lower = LowerCased(pair);
            std::string out(2, '\0');
            ToLowerCase(pair, out.data(), kCodePage);
            ASSERT_EQ(out, lower) << x << " " << y;
            ToUpperCase(pair, out.data(), kCodePage);
            ASSERT_EQ(out, upper) << x << " " << y;
            ASSERT_EQ(ReadingOf(pair, kCodePage), TextReading::CodePage);
            ASSERT_EQ(CompareText(upper, lower, kCodePage), 0) << x << " " << y;
            ASSERT_TRUE(StartsWithIgnoringCase(upper + "x", lower, kCodePage)) << x << " " << y;
            const std::string searched = "<" + lower + ">";
            ASSERT_EQ(FindIgnoringCase(searched, upper, 0, kCodePage), LowerCased(searched).find(lower))
                << x << " " << y;
            ASSERT_EQ(FindIgnoringCase(searched, upper.substr(1), 0, kCodePage), searched.find(lower.substr(1)));
        }
    }
}

TEST(LineEnds, EachCrLfAndEachLoneCrIsOneLf) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a\nb\n", "a\nb\n"},
        {"a\r\nb\rc\nd", "a\nb\nc\nd"},
        {"\r\r\n\n\r", "\n\n\n\n"},
        // A CR at the very end is not joined to what lies past the text.
        {"a\r", "a\n"},
    };
    for (auto [text, expected] : cases) {
        NormaliseLineEnds(text);
        EXPECT_EQ(text, expected);
    }
}

}  // namespace
}  // namespace kx::platform
