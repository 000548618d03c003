// Names take the same letters in a script in Windows-1252 and in one in UTF-8, and ignore their case as UCase does: a
// script means the same once the script editor has turned it into UTF-8.
#include <iconv.h>

#include <random>

#include "platform/text/code_page.h"
#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

std::string Utf8Of(char32_t character) {
    std::string text;
    if (character < 0x80) return text += static_cast<char>(character);
    const int length = character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
    constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    text += static_cast<char>(kLead[length] | character >> 6 * (length - 1));
    for (int i = length - 2; i >= 0; --i) text += static_cast<char>(0x80 | (character >> 6 * i & 0x3F));
    return text;
}

/// Text converted by the C library, which knows the code page apart from us; nothing for what it cannot convert.
std::optional<std::string> Converted(std::string_view text, const char* from, const char* to) {
    iconv_t converter = iconv_open(to, from);
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
    std::string result(text.size() * 4, '\0');
    char* in = const_cast<char*>(text.data());
    char* out = result.data();
    size_t inLeft = text.size();
    size_t outLeft = result.size();
    const bool done = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
    iconv_close(converter);
    if (!done) return std::nullopt;
    result.resize(result.size() - outLeft);
    return result;
}

/// Windows-1252 in UTF-8. The five bytes that the code page leaves unassigned stand for the controls of their numbers.
std::string Utf8OfCodePage(std::string_view text) {
    std::string result;
    for (const char byte : text) {
        const auto converted = Converted({&byte, 1}, "CP1252", "UTF-8");
        result += converted ? *converted : Utf8Of(static_cast<unsigned char>(byte));
    }
    return result;
}

/// A script that declares a name that starts with `character` and holds it, and uses it in `upper` case.
std::string Declaring(std::string_view character, std::string_view upper) {
    const std::string name = std::string{character} + "x" + std::string{character};
    const std::string upperName = std::string{upper} + "X" + std::string{upper};
    return "Option Explicit\nSub Main\n    Dim " + name + " As Integer\n    " + upperName + " = 7\n    Print " + name +
           " + 1\nEnd Sub\n";
}

std::string Repeated(std::string_view text, int count) {
    std::string result;
    while (count-- > 0) result += text;
    return result;
}

using Names = EngineTest;

TEST_F(Names, TakeTheSameLettersInEitherEncoding) {
    int letters = 0;
    for (int code = 0x80; code <= 0xFF; ++code) {
        const char byte = static_cast<char>(code);
        const std::string inCodePage = Declaring({&byte, 1}, std::string(1, platform::ToUpper(byte)));
        const std::string outcome = run(inCodePage);
        if (outcome == " 8 \n") {
            ++letters;
        } else {
            EXPECT_EQ(outcome.substr(0, outcome.find('\n', outcome.find('\n') + 1)),
                      "compile result 3\n63445@3 Unknown character '" + std::string{byte} + "'")
                << code;
        }
        // An unknown character is named in the encoding of its script.
        EXPECT_EQ(run(Utf8OfCodePage(inCodePage)), Utf8OfCodePage(outcome)) << code;
    }
    EXPECT_EQ(letters, 69);
}

TEST_F(Names, RefuseEveryCharacterThatTheCodePageLacks) {
    // Some of these were once taken because each of their bytes is a letter of the code page.
    std::vector<char32_t> characters = {U'Č', U'Ď', U'К', U'М', U'О', U'П', U'ъ', U'ь', U'ю', U'→', U'☕', U'😀'};
    std::mt19937 random{30};
    std::uniform_int_distribution<char32_t> anyCharacter{0x100, 0x10FFFF};
    while (characters.size() < 200) {
        const char32_t character = anyCharacter(random);
        const bool isSurrogate = character >= 0xD800 && character <= 0xDFFF;
        if (!isSurrogate && !Converted(Utf8Of(character), "UTF-8", "CP1252")) characters.push_back(character);
    }
    for (const char32_t character : characters) {
        const std::string written = Utf8Of(character);
        const CompileOutcome outcome = compile(Declaring(written, written));
        ASSERT_FALSE(outcome.messages.empty()) << written;
        EXPECT_EQ(outcome.messages[0].code, 63445) << written;
        EXPECT_EQ(outcome.messages[0].text, "Unknown character '" + written + "'");
    }
}

TEST_F(Names, AreOneInEveryPlaceAndEveryFile) {
    // The include file is in the code page, and its names those of the UTF-8 script.
    folder.write("shared.mox", "Global Stra\xDFmann As Integer\nConst CAF\xC9 = 5\n");
    const struct {
        std::string statements, printed;
    } cases[] = {
        {"STRAßMANN = 7: Print straßmann + 1", " 8 \n"},
        {"Print café + Café", " 10 \n"},
        {"GoTo Schluß\nPrint 1\nSchluß:\nPrint 2", " 2 \n"},
        {"Dim größe As Größe: größe.BREITE_Ä = 3: Print GRÖßE.breite_ä", " 3 \n"},
        {"Dim [Größe des Hauses] As Integer: [GRÖßE DES HAUSES] = 4: Print [größe des hauses]", " 4 \n"},
        // Forty characters, however many bytes they take; the message is in the code page, as every name is.
        {"Dim " + Repeated("é", 40) + " As Integer: Print 1", " 1 \n"},
        {"Dim " + Repeated("x", 40) + "é: Print 1",
         "compile result 1\n63336@6 Name truncated: " + Repeated("x", 40) + "\n"},
        {"Dim " + Repeated("é", 41) + " As Integer: Print 1",
         "compile result 1\n63336@6 Name truncated: " + Repeated("\xE9", 40) + "\n"},
    };
    const std::string declarations = "'$INCLUDE: \"shared\"\nType Größe\n    Breite_ä As Integer\nEnd Type\n";
    for (const auto& [statements, printed] : cases) {
        EXPECT_EQ(run(declarations + "Sub Main\n" + statements + "\nEnd Sub\n"), printed) << statements;
    }
}

}  // namespace
}  // namespace kx::test
