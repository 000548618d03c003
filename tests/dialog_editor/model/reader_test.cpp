#include "dialog_editor/model/reader.h"

#include "tests/dialog_editor/designs.h"

namespace kx::dialog_editor {
namespace {

/// "code@line" for each error.
std::string ErrorsOf(std::string_view text) {
    std::string summary;
    // Naming errors directly on the temporary result keeps that result alive for the whole loop.
    // The errors stay in the order the reader gives them, so the expected strings depend on that
    // order too.
    for (const ParseError& error : DlgParse(text).errors) {
        // A text without errors gives an empty string, which the tests take as accepted.
        summary += summary.empty() ? "" : " ";
        summary += std::to_string(static_cast<int>(error.code)) + "@" + std::to_string(error.line);
    }
    return summary;
}

std::string Repeated(std::string_view text, int count) {
    std::string all;
    while (count-- > 0) all += text;
    return all;
}

using Cases = std::initializer_list<std::pair<std::string, std::string>>;

TEST(Reader, ChecksTheHeaderAndTheEnd) {
    // A missing header does not stop the reader: with a blank first line it reports 300@1, then
    // the late Begin and End lines as 304, but not the blank line between them.
    for (const auto& [text, errors] : Cases{
             {" \tbegin dialog D 1, 2\r\nEnd Dialog", ""},
             {"Begin Dialog D x, -5, 1, 2, \"c\", .f\nEnd Dialog\n\n' done\nRem done\n\x1A", ""},
             {"", "300@1"},
             {"hello", "300@1"},
             {"\nBegin Dialog D 1, 2\n\nEnd Dialog\n", "300@1 304@2 304@4"},
             {"Begin Dialog", "301@1"},
             {"Begin Dialog Text 1, 2\nOops\nEnd Dialog\n", "301@1 303@2"},
             {"Begin Dialog D 1\nEnd Dialog\n", "301@1"},
             {"Begin Dialog D 1, 2, 3, 4, 5, 6\nEnd Dialog\n", "301@1"},
             {"Begin Dialog D 1, 2, .f, 3\nEnd Dialog\n", "301@1"},
             {"Begin Dialog D 1, 2\nOKButton 1, 2, 3, 4", "302@2"},
             {"Begin Dialog D 1, 2\nEnd Sub\nx", "302@2 304@3"},
             {"Begin Dialog D 250, 200, \"a\", \"b\"\nEnd Dialog", "325@1 326@1"},
             {"Begin Dialog D \"a\", \"b\", 1, 2\nEnd Dialog", "324@1 324@1"},
             {"Begin Dialog D 1, 2, \"a\"\nCaption \"b\"\nEnd Dialog", "323@2"},
         }) {
        EXPECT_EQ(ErrorsOf(text), errors) << text;
    }
}

TEST(Reader, ReportsEachFaultOfAStatementAndGoesOn) {
    for (const auto& [statements, errors] : Cases{
             {"TextBox 1,2,3,4 : : Rem x\n' y\nTextBox NoEcho 1,2, _ ' more\n 3,4, .Text\nButtonGroup .Begin", ""},
             {"Slider 1 : Oops\nText 1,2,3\nOKButton 1,2,3,4 x\nOKButton 1,2,3,4, x", "303@2 322@3 304@4 322@5"},
             {"Text 1, _\n2,3,4,\"a\"\nText x,2,3,4,\"a\"\nText -x,2,3,4,\"a\"", "322@4 322@5"},
             {"CheckBox 1,2,3,4,\"a\"\nComboBox 1,2,3,4,a", "317@2 317@3"},
             {"OKButton 1,2,3,4,.Caption\nOptionGroup g\nPicture 1,2,3,4,\"f\"", "322@2 322@3 322@4"},
             {"OKButton 1,2,3,4 ? \xA7", "307@2"},
             {"OKButton 1,2,3,4,.a\xA7", "307@2"},
             {"OKButton 1,2,3,4,." + std::string(41, 'n'), "313@2"},
             {"Caption \"open\r\nText 1,2,3,4,a+\"open", "308@2 308@3"},
             {"Caption \"" + std::string(1025, 'x') + "\"", "309@2"},
             {"Caption \"\\x\"\nText 1,2,3,4,\"\\400\"", "310@2 310@3"},
             {"Caption 12@", "314@2 305@2"},
             {"Text 32768%,2147483648&,1,&H123456789,&O200000%", "305@2 305@2 305@2 305@2"},
             {"Text 2147483648,3e9,4e38!,1d999,\"\"", "311@2 311@2 306@2 306@2"},
             {"Caption " + std::string(400, '9'), "305@2"},
             {Repeated("'$CStrings Save\n", 6), "333@7"},
             {"'$CStrings Restore\n'$Include", "334@2 303@3"},
         }) {
        EXPECT_EQ(ErrorsOf(InDialog(statements)), errors) << statements;
    }
    // Thirty faulty statements leave 20 errors, which is where the list stops growing.
    EXPECT_EQ(DlgParse(InDialog(Repeated("Oops\n", 30))).errors.size(), 20u);
}

TEST(Reader, ReadsValuesAndFoldsConstantOnes) {
    // A value is shown after its kind: Literal, Number or Expression.
    for (const auto& [statements, expected] : Cases{
             {R"(Caption "C:\new\x41\101\"\q")", "L C:\newAA\"q"},
             {"'$NoCStrings\nCaption \"C:\\new \"\"x\"\"\"", "L C:\\new \"x\""},
             {"'$NoCStrings Save\n'$CStrings Restore\nCaption \"\\t\"", "L \t"},
             {R"(Caption "a" & "b"+chr(9)+Chr$(233))", "L ab\t\xE9"},
             {"Caption \"a\" + _\n   \"b\" ' note", "L ab"},
             {R"(Caption "a"+Chr$(256))", R"(E "a"+Chr$(256))"},
             {R"(Caption "a"+"\x")", R"(E "a"+"\x")"},
             {"Caption Chr$(65)", "E Chr$(65)"},
             {R"(Caption "a" & x$ : OKButton 1,2,3,4)", R"(E "a" & x$)"},
             {R"(Text 1,2,3,4, (Mid$(s,1,2) + ",':") , .t)", R"(E (Mid$(s,1,2) + ",':"))"},
             {"Caption Name$", "E Name"},
             {"Caption &H10", "E &H10"},
             {"Text 1,2,3,4,&H10", "N 16"},
             {"Text 1,2,3,4,&HFFFF", "N 65535"},
             {"Text 1,2,3,4,&HFFFF%", "N -1"},
             {"Text 1,2,3,4,&O177777", "N -1"},
             {"Text 1,2,3,4,&O177777&", "N 65535"},
             {"Caption 1.99e1#", "N 19"},
             {"Caption .5e-999!", "N 0"},
         }) {
        const ParseResult result = DlgParse(InDialog(statements));
        // Ends the test here, because the lookups below would throw if a rejected text left no
        // statement or caption.
        ASSERT_TRUE(result.errors.empty()) << statements;
        const CCaptionValue value = result.caption ? *result.caption : result.statements.at(0).caption.value();
        // The index relies on the order Literal, Number, Expression counted from 0; another order
        // of the kinds would need other letters.
        EXPECT_EQ("LNE"[static_cast<int>(value.kind())] + (" " + value.Text()), expected) << statements;
    }
}

TEST(Reader, TakesTheLowWordOfAPositionAndItsSign) {
    // Only the low 16 bits of a number count: 65546 is 65536 + 10, so the width becomes 10. A
    // blank after the minus sign is allowed.
    const ParseResult result = DlgParse(InDialog("OKButton -5, - 6, 65546, 20"));
    EXPECT_EQ(result.statements.at(0).units, Rect::At({-5, -6}, {10, 20}));
}

TEST(Reader, RefusesEveryTruncatedDefinition) {
    CKxDlgDoc document{kOddMetrics};
    DesignEveryKind(document);
    const std::string text = WholeText(document);
    // The longest piece tried lacks the last three characters, since a definition that merely
    // lacks its final line break is complete, as the first test shows.
    for (size_t length = 0; length < text.size() - 2; ++length) {
        ASSERT_NE(ErrorsOf(text.substr(0, length)), "") << text.substr(0, length);
    }
}

}  // namespace
}  // namespace kx::dialog_editor
