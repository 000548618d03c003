#include <gtest/gtest.h>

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
