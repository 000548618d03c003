// Case-blind comparison of script text, in the code page and in UTF-8.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/text/collation.h"
#include "platform/text/utf8.h"

namespace kx::platform {
namespace {

/// Every byte but NUL in dictionary order, one-character texts that compare equal joined by '='.
constexpr std::string_view kCodePageOrder =
    "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 "
    "21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 3F 40 5B 5C 5D 5E 5F 60 7B 7C 7D 7E "
    "7F 80 81 82 83 84 85 86 87 88 89 8B 8D 8F 90 91 92 93 94 95 96 97 98 99 9B 9D A0 A1 A2 A3 A4 A5 "
    "A6 A7 A8 A9 AA AB AC AD AE AF B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD BE BF D7 F7 30 31 32 33 "
    "34 35 36 37 38 39 41=61 C0=E0 C1=E1 C2=E2 C3=E3 C4=E4 C5=E5 C6=E6 42=62 43=63 C7=E7 44=64 D0=F0 "
    "45=65 C8=E8 C9=E9 CA=EA CB=EB 46=66 47=67 48=68 49=69 CC=EC CD=ED CE=EE CF=EF 4A=6A 4B=6B 4C=6C "
    "4D=6D 4E=6E D1=F1 4F=6F D2=F2 D3=F3 D4=F4 D5=F5 D6=F6 D8=F8 8C=9C 50=70 51=71 52=72 53=73 8A=9A "
    "DF 54=74 DE=FE 55=75 D9=F9 DA=FA DB=FB DC=FC 56=76 57=77 58=78 59=79 DD=FD 9F=FF 5A=7A 8E=9E ";

std::map<int, int> RanksOfCodePageOrder() {
    std::map<int, int> ranks;
    int rank = 0;
    for (size_t at = 0; at + 2 <= kCodePageOrder.size(); at += 3) {
        ranks[std::stoi(std::string{kCodePageOrder.substr(at, 2)}, nullptr, 16)] = rank;
        if (kCodePageOrder[at + 2] == ' ') ++rank;
    }
    return ranks;
}

std::string Byte(int code) {
    return std::string(1, static_cast<char>(code));
}

std::string Lowered(std::string_view text) {
    std::string lowered(text.size(), '\0');
    ToLowerCase(text, lowered.data(), ScriptEncoding::Utf8);
    return lowered;
}

// All 65,025 pairs of characters, as bytes of the code page, as UTF-8 and one of each: the order is the code page's,
// and two characters are equal exactly when LCase makes them alike.
TEST(Collation, EveryPairOfCodePageCharactersInEitherEncoding) {
    const std::map<int, int> ranks = RanksOfCodePageOrder();
    ASSERT_EQ(ranks.size(), 255u);
    for (int x = 1; x < 256; ++x) {
        for (int y = 1; y < 256; ++y) {
            const int expected = ranks.at(x) < ranks.at(y) ? -1 : ranks.at(x) > ranks.at(y) ? 1 : 0;
            const std::string bytes[] = {Byte(x), Byte(y)}, utf8[] = {ToUtf8(bytes[0]), ToUtf8(bytes[1])};
            SCOPED_TRACE(testing::Message() << std::hex << x << " " << y);
            ASSERT_EQ(CompareText(bytes[0], bytes[1], ScriptEncoding::Utf8), expected);
            ASSERT_EQ(CompareText(utf8[0], utf8[1], ScriptEncoding::Utf8), expected);
            ASSERT_EQ(CompareText(utf8[0], bytes[1], ScriptEncoding::Utf8), expected);
            ASSERT_EQ(expected == 0, Lowered(bytes[0]) == Lowered(bytes[1]));
            ASSERT_EQ(expected == 0, Lowered(utf8[0]) == Lowered(utf8[1]));
            ASSERT_EQ(expected == 0, StartsWithIgnoringCase(utf8[0], bytes[1], ScriptEncoding::Utf8));
            ASSERT_EQ(expected == 0, StartsWithIgnoringCase(bytes[0] + "z", utf8[1], ScriptEncoding::Utf8));
        }
    }
}

TEST(Collation, TextsBeyondTheCodePage) {
    const struct {
        std::string_view left, right;
        int order;
    } cases[] = {
        {"Ê", "Ú", -1},
        {"MÜLLER", "MÌLLER", 1},
        {"MÜLLER", "müller", 0},
        {"MÜLLER", "m\xFCller", 0},
        {"Straße", "STRASSE", 0},
        {"côte", "COTF", -1},
        {"Č", "Ĝ", -1},
        {"Č", "č", -1},  // the code page has no case for them, so neither has LCase
        {"КОТ", "ЊОТ", 1},
        {"z", "Č", -1},
        {"Ÿ", "Č", -1},
        {"€", "☕", -1},
        {"a😀b", "a😀B", 0},
        {"a😀", "aП", 1},
        {"\xC3\x89\xC9", "\xE3\x89\xE9", 0},  // not UTF-8, so bytes of the code page
        {"\xC3\x89\xC9", "É", -1},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string{each.left} + " / " + std::string{each.right});
        EXPECT_EQ(CompareText(each.left, each.right, ScriptEncoding::Utf8), each.order);
        EXPECT_EQ(CompareText(each.right, each.left, ScriptEncoding::Utf8), -each.order);
    }
}

// Sorting needs a total order, whatever the mixture of encodings.
TEST(Collation, OrderOfMixedTextsIsTotal) {
    std::vector<std::string> texts = {
        "",  "a", "A", "ab",   "Æ", "ae",   "é",  "É",  "\xE9",         "\xC9", "e", "f",    "Ĝ", "Č", "č",  "☕", "😀",
        "1", "_", "€", "\x80", "œ", "\x9C", "oe", "Ã©", "\xC3\xA9\xFF", "z",    "ÿ", "\xFF", "Ÿ", "ß", "ss", "П", "п"};
    for (const std::string& a : texts) {
        EXPECT_EQ(CompareText(a, a, ScriptEncoding::Utf8), 0) << a;
        for (const std::string& b : texts) {
            EXPECT_EQ(CompareText(a, b, ScriptEncoding::Utf8), -CompareText(b, a, ScriptEncoding::Utf8))
                << a << " " << b;
            for (const std::string& c : texts) {
                if (CompareText(a, b, ScriptEncoding::Utf8) <= 0 && CompareText(b, c, ScriptEncoding::Utf8) <= 0) {
                    EXPECT_LE(CompareText(a, c, ScriptEncoding::Utf8), 0) << a << " " << b << " " << c;
                }
            }
        }
    }
}

TEST(Collation, MatchesTakeWholeCharacters) {
    const struct {
        std::string_view text, prefix;
        std::optional<size_t> length;
    } cases[] = {
        {"ÉCOLE", "éc", 3},
        {"éCOLE",
         "\xC9"
         "c",
         3},
        {"\xE9"
         "cole",
         "ÉC", 2},
        {"Úx", "Ê", std::nullopt},
        {"😀", "\xF0", std::nullopt},
        {"Čx", "č", std::nullopt},
        {"E", "É", std::nullopt},
        {"É", "e", std::nullopt},
        {"ab", "abc", std::nullopt},
        {"abc", "", 0},
    };
    for (const auto& each : cases) {
        CharacterReader text{each.text}, prefix{each.prefix};
        EXPECT_EQ(MatchIgnoringCase(each.text, text, each.prefix, prefix), each.length)
            << each.text << " / " << each.prefix;
    }
    const struct {
        std::string_view a, b;
        bool same;
    } names[] = {{"ČX", "ĜX", false}, {"Éa", "éA", true},     {"É", "\xE9", true},
                 {"é→", "É→", true},  {"é→", "\xC9→", false}, {"Č", "č", false},
                 {"é", "e", false},   {"ab", "abc", false},   {"abc", "AB", false}};
    for (const auto& each : names) {
        EXPECT_EQ(SameTextIgnoringCase(each.a, each.b), each.same) << each.a << " / " << each.b;
        EXPECT_EQ(SameTextIgnoringCase(each.b, each.a), each.same) << each.b << " / " << each.a;
    }

    CharacterReader text{"aé"};
    EXPECT_TRUE(text.startsCharacter(1));
    EXPECT_FALSE(text.startsCharacter(2));
    CharacterReader bytes{"a\xE9\xA9"};
    EXPECT_TRUE(bytes.startsCharacter(2));
}

// Text of the code page holds a character that it lacks as UTF-8 (so the script editor stores it), and LCase keeps
// that character whole; comparisons take it as one character too. Every text of three characters from a mixture of
// such characters and bytes: two equal ignoring case exactly when LCase makes them alike, and no match of any of them,
// nor of any byte, starts or ends inside a character.
TEST(Collation, TextThatIsNotUtf8IsBytesOfTheCodePageThroughout) {
    // Pieces that the code page lacks are UTF-8 of their own, but amid bytes of the code page they are bytes too.
    std::vector<std::string> pieces = {"Č", "Ĝ", "č", "→", "☕", "😀", "П", "Ɂ"};
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const char c = static_cast<char>(byte);
        if (!IsLetter(c) || PlainLetters(c).size() < 2) pieces.push_back(Byte(byte));  // no ligatures
    }
    pieces.insert(pieces.end(), {"a", "A", "z"});

    std::vector<std::string> texts;
    for (const std::string& first : {std::string{"\xE9"}, std::string{"\xC9"}}) {
        for (const std::string& second : pieces) {
            for (const std::string& third : pieces) {
                const std::string text = first + second + third;
                if (!IsWellFormedUtf8(text)) texts.push_back(text);
            }
        }
    }
    for (const std::string& a : {texts[5], texts[777], texts[2020], texts[texts.size() - 3]}) {
        for (const std::string& b : texts) {
            const bool alike = LowerCased(a) == LowerCased(b);
            ASSERT_EQ(Lowered(b), LowerCased(b)) << b;
            ASSERT_EQ(alike, CompareText(a, b, ScriptEncoding::Utf8) == 0) << a << " / " << b;
            ASSERT_EQ(alike, StartsWithIgnoringCase(a, b, ScriptEncoding::Utf8) && a.size() == b.size());
        }
    }
    for (const std::string& each : texts) {
        CharacterReader reader{each};
        for (size_t at = 0; at < each.size(); ++at) ASSERT_TRUE(reader.startsCharacter(at)) << each << " at " << at;
        for (const std::string& sought : {Byte(0x86), Byte(0x92), Byte(0x8C), Byte(0x9C), Byte(0xA0), Byte(0xE2),
                                          std::string{"\x98\x80"}, std::string{"Ĝ"}, std::string{"č"}}) {
            // A UTF-8 character is never found amid bytes of the code page; bytes are found wherever they are.
            const size_t expected = IsWellFormedUtf8(sought) ? each.npos : LowerCased(each).find(LowerCased(sought));
            ASSERT_EQ(FindIgnoringCase(each, sought, 0, ScriptEncoding::Utf8), expected) << each << " / " << sought;
        }
    }
}

// A search ignoring case finds where CompareText sees an equal part: over every text of up to three characters and
// every sought text of up to two, from letters that a ligature, the sharp s or the thorn stands for, those characters
// themselves, and an accented letter, in the code page and in UTF-8. The first such part is the one found.
TEST(Collation, SearchFindsWhatComparisonCallsEqual) {
    const std::vector<std::string> pieces = {"a", "E", "o", "S", "s", "t", "H", "\xE6", "\x8C", "\xDF", "\xFE", "\xE9"};
    std::vector<std::string> shorter, longer;
    for (const std::string& x : pieces) {
        shorter.push_back(x);
        for (const std::string& y : pieces) {
            shorter.push_back(x + y);
            for (const std::string& z : pieces) longer.push_back(x + y + z);
        }
    }
    longer.insert(longer.end(), shorter.begin(), shorter.end());
    const auto firstEqualPart = [](const std::string& text, const std::string& sought) {
        CharacterReader reader{text};
        for (size_t start = 0; start < text.size(); ++start) {
            if (!reader.startsCharacter(start)) continue;
            for (size_t end = start + 1; end <= text.size(); ++end) {
                if ((end == text.size() || reader.startsCharacter(end)) &&
                    CompareText(text.substr(start, end - start), ReadingOf(text), sought, ReadingOf(sought)) == 0)
                    return start;
            }
        }
        return text.npos;
    };
    for (const bool utf8 : {false, true}) {
        for (const std::string& each : longer) {
            const std::string text = utf8 ? ToUtf8(each) : each;
            for (const std::string& piece : shorter) {
                const std::string sought = utf8 ? ToUtf8(piece) : piece;
                ASSERT_EQ(FindIgnoringCase(text, sought, 0, ScriptEncoding::Utf8), firstEqualPart(text, sought))
                    << text << " / " << sought;
            }
        }
    }
}

}  // namespace
}  // namespace kx::platform
