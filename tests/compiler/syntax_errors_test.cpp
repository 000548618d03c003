// Each way in which a source can fail to parse, with the messages it gets and their lines.
#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

// A source and the complete list of messages expected for it, written as `number@line` and parted
// by blanks. How much of a script `text` is depends on the helper that takes it.
struct FaultySource {
    std::string text;
    std::string messages;  ///< As CompileOutcome::summary gives them.
};

// The helpers build on each other: a dialog line is wrapped into statements, statements into a
// `Sub Main`, and the whole script ends up in `expectInScript`. Each wrapping moves the lines
// down, which the expected line numbers have to allow for.
class SyntaxErrors : public EngineTest {
protected:
    void expectInScript(std::initializer_list<FaultySource> sources) {
        for (const auto& [text, messages] : sources) {
            const CompileOutcome outcome = compile(text);
            // The whole list is compared, so a needless follow-up message fails the test just as a
            // missing one does.
            EXPECT_EQ(outcome.summary(), messages) << text;
            // For errors of this kind the status is the number of messages. An include that fails
            // has a status of another sort, as `SourceFiles` shows.
            EXPECT_EQ(outcome.status, static_cast<int>(outcome.messages.size())) << text;
        }
        EXPECT_FALSE(folder.has(kModuleFile));
    }

    /// The statements begin on line 2.
    void expectInMain(std::initializer_list<FaultySource> sources) {
        // Sources go on one at a time, so the check for a module is made after each of them.
        for (const auto& [text, messages] : sources) expectInScript({{InMain(text), messages}});
    }

    /// The lines stand in a dialog definition, from line 3 on.
    void expectInDialog(std::initializer_list<FaultySource> sources) {
        for (const auto& [text, messages] : sources) {
            expectInMain({{"Begin Dialog Box 100, 100\n" + text + "\nEnd Dialog", messages}});
        }
    }
};

TEST_F(SyntaxErrors, AtModuleLevel) {
    expectInScript({
        {"Print 1\n", "63436@1"},
        {"Dim a\nPrint 1\nDim b\n", "63429@2"},
        {"Dim a b\nDim c\n", "63143@1"},
        {"Dim Line\n", "63128@1"},
        {"Const 1\n", "63112@1"},
        {"Global Const a\n", "63112@1"},
        {"Const a% As Long = 1\n", "63112@1"},
        {"Const a As String * 2 = \"ab\"\n", "63112@1"},
        {"DefInt ab\n", "63133@1"},
        {"Using \"other\"\n", "63434@1"},
        {"Dim a(40000)\n", "63173@1"},
        {"Dim s As String * 0\n", "63130@1"},
        {"Dim s As String * 40000\n", "63154@1"},
        {"Dim s As String$\n", "63186@1"},
        {"Type T\na As Integer\nEnd Type\nDim r As New T\n", "63071@4"},
    });
}

// Some options are refused for their place and not their form. `Option Base` may not follow a
// `Dim` with an array or another `Option Base`, even one with the same value, and the later line
// gets the message. `1&` is refused although its value is 1.
TEST_F(SyntaxErrors, InOptions) {
    expectInScript({
        {"Option Private\n", "63110@1"},
        {"Option \"date:md\"\n", "63110@1"},
        {"Option \"date\"\n", "63110@1"},
        {"Option Base x\n", "63174@1"},
        {"Option Base 2\n", "63174@1"},
        {"Option Base 1&\n", "63174@1"},
        {"Dim a(1)\nOption Base 1\n", "63175@2"},
        {"Option Base 0\nOption Base 0\n", "63175@2"},
        {"Option Explicit\nOption Explicit\n", "63109@2"},
        {"Option Compare Binary\nOption Compare Text\n", "63109@2"},
    });
}

// A fault in a member is reported on the line of that member, and the `End Type` after it brings
// no message of its own.
TEST_F(SyntaxErrors, InTypeBlocks) {
    expectInScript({
        {"Type 1\na As Integer\nEnd Type\n", "63433@1"},
        {"Type T%\na As Integer\nEnd Type\n", "63427@1"},
        {"Type T\na As Integer\nb\nEnd Type\n", "63249@3"},
        {"Type T\na As Integer\nb% As Integer\nEnd Type\n", "63249@3"},
        {"Type T\na As Integer\nb As 1\nEnd Type\n", "63250@3"},
        {"Type T\na As Integer\nEnd\n", "63230@3"},
    });
}

// A faulty header still has to be followed by a normal parse of the body. After `Sub P(1)` neither
// its `End Sub` nor the second `Sub P` gets a message.
TEST_F(SyntaxErrors, InProcedureHeaders) {
    expectInScript({
        {"Sub P(1)\nEnd Sub\nSub P\nEnd Sub\n", "63146@1"},
        {"Function F() As Integer()\nEnd Function\n", "63146@1"},
        {"Dim a\nSub New\n", "63429@2"},
        {"Sub P\nEnd Function\n", "63190@2"},
        {"Function F\nExit Sub\nEnd Function\n", "63190@2"},
        {"Sub P(s As String * 2)\nEnd Sub\n", "63153@1"},
        {"Sub P(n% As Integer)\nEnd Sub\n", "63427@1"},
        {"Sub P(n As 1)\nEnd Sub\n", "63250@1"},
        {"Declare P\n", "63431@1"},
        {"Declare Sub P Lib \"a\" (1)\nSub P\nEnd Sub\n", "63431@1"},
        {"Declare Sub P Lib a\n", "63253@1"},
        {"Declare Sub P BasicLib \"a\" Alias 1\n", "63431@1"},
        {"Declare Sub P Lib \"a\" Alias 40000\n", "63254@1"},
        {"Declare Sub P Lib \"a\" Alias &HFFFD\n", "63254@1"},
        {"Declare Sub P Lib \"a\" Alias \"65537\"\n", "63254@1"},
        {"Declare Sub P Lib \"a\" Alias \"" + std::string(41, 'x') + "\"\n", "63095@1"},
        {"Declare Sub P Lib \"" + std::string(169, 'x') + "\"\n", "63095@1"},
    });
}

TEST_F(SyntaxErrors, AtTheEndOfTheText) {
    expectInScript({
        {"Sub Main\nPrint 1\n", "63232@3"},
        {"Sub Main\nIf 1 Then\nEnd Sub\n", "63429@3 63232@4"},
        {"Dim x )", "63232@1"},
        {"Type T\na As Integer\n", "63232@3"},
        {"Const s = \"open", "63159@1"},
    });
}

// After an error the rest of the line is skipped: `a = ) : b = (` has two faults and gets one
// message.
TEST_F(SyntaxErrors, InSimpleStatements) {
    expectInMain({
        {"a = ", "63143@2"},
        {"a = ) : b = (", "63143@2"},
        {"a = 1 2", "63143@2"},
        {"Then", "63429@2"},
        {"End", "63429@2"},
        {"GoSub a", "63186@2 63429@2"},
        {"Dim Shared a", "63420@2"},
        {"Const a", "63112@2"},
        {"Let 1", "63237@2"},
        {"Call 1", "63236@2"},
        {"ReDim a", "63165@2"},
        {"Erase 1", "63166@2"},
        {"a = .b", "63143@2"},
        {"Set a = New Object()", "63143@2"},
        {"Dim a(1)\nPrint a", "63083@3"},
        {"Dim a(1)\nb = (a)", "63083@3"},
        {"Error", "63235@2"},
        {"Error$ 5", "63186@2"},
        {"Assert", "63234@2"},
    });
    expectInScript({{"Type T\na As Long\nEnd Type\nDim r As T\n" + InMain("r = (r)"), "63176@6"}});
}

// `Exit Do` inside a `While` is refused, yet the `Wend` below it still closes its block without a
// further message.
TEST_F(SyntaxErrors, InJumps) {
    expectInMain({
        {"GoTo 10", "63244@2"},
        {"Exit While", "63243@2"},
        {"Exit For", "63213@2"},
        {"While 1\nExit Do\nWend", "63222@3"},
        {"On Error Stop", "63251@2"},
        {"On Error GoTo 5", "63436@2"},
        {"On Error$ GoTo 0", "63186@2"},
        {"Resume (", "63252@2"},
        {"Resume 3", "63121@2"},
    });
}

TEST_F(SyntaxErrors, InBlocks) {
    expectInMain({
        {"Loop", "63229@2"},
        {"ElseIf", "63238@2"},
        {"Else", "63239@2"},
        {"Wend", "63242@2"},
        {"If 1\nElseIf 2\nElse\nEnd If", "63228@2 63227@3 63226@5"},
        {"If Then\nEnd If", "63234@2 63228@2 63226@3"},
        {"If 1 Then Do\nLoop", "63255@2"},
        {"Select 1", "63225@2"},
        {"Select Case 1\nCase > 5\nEnd Select", "63223@3"},
        {"Select Case 1\nRem too early\nCase 1\nEnd Select", "63143@3"},
        {"Select Case 1\nCase 1\nEnd If", "63224@4"},
        {"Dim a(1)\nSelect Case a\nEnd Select", "63083@3"},
        {"With 1", "63025@2"},
        {"For 1", "63247@2"},
        {"For i = 1 10\nExit For\nNext", "63247@2"},
        {"For s$ = 1 To 2\nNext", "63152@2 63247@2 63241@3"},
        {"If 1 Then\nFor i = 1 To 2\nEnd If\nNext", "63123@4"},
        {"For i = 1 To 2\nIf i Then Next", "63123@3"},
        {"For i = 1 To 2\nDo\nNext\nLoop", "63123@5"},
        {"Select Case 1\nCase 1\nFor i = 1 To 2\nEnd Select\nNext", "63123@5"},
    });
}

// A type sign on a keyword gets the number 63186 in `For Input$` and `Input$` here, as it does for
// `Error$` and `Print%` in other tests.
TEST_F(SyntaxErrors, InFileStatements) {
    expectInMain({
        {"Open \"a\" For Input", "63151@2"},
        {"Open \"a\" For Input$ As 1", "63186@2"},
        {"Name As \"b\"", "63233@2"},
        {"Write 1", "63148@2"},
        {"Input", "63147@2"},
        {"Input #1", "63147@2"},
        {"Input$ a", "63186@2"},
        {"Line Input a$, b$", "63147@2"},
        {"Seek #1", "63246@2"},
        {"Lock #1, 1 To", "63061@2"},
        {"Get #1, 0, a%", "63@2"},
    });
}

TEST_F(SyntaxErrors, InDialogs) {
    // These stand outside a dialog or have a faulty head, so they cannot use `expectInDialog`,
    // which supplies a correct one.
    expectInMain({
        {"Begin 1", "63284@2"},
        {"Begin Dialog Box 1\nEnd Dialog", "63282@2"},
        {"Begin Dialog Box 1, 1\nEnd If", "63283@3"},
        {"Dialog 1", "63286@2"},
        {"GetCurValues 1", "63248@2"},
        {"Dim a\nGetCurValues a", "63261@3"},
    });
    // One message for each shows that a bad line leaves the dialog open, so that `End Dialog` is
    // still accepted.
    expectInDialog({
        {"Slider 1, 1, 1, 1", "63281@3"},
        {"Text 1, 1", "63274@3"},
        {"Text 1, 1, 1, 1", "63274@3"},
        {"TextBox 1, 1, 1, 1, \"a\", .a", "63273@3"},
        {"OKButton \"a\"", "63280@3"},
        {"Caption 1, 1, 1, 1", "63258@3"},
        {"OptionGroup 1, 1, 1, 1, .a", "63276@3"},
    });
}

TEST_F(SyntaxErrors, InTokens) {
    expectInMain({
        {"a = 32768%", "63536@2"},
        {"a = 2147483648&", "63536@2"},
        {"a = &H100000000", "63536@2"},
        {"a = &H10000%", "63536@2"},
        {"a = &O40000000000", "63536@2"},
        {"a = 1E3@", "63536@2"},
        {"a = " + std::string(400, '9'), "63536@2"},
        {"a = 3.5E+38!", "6@2"},
        {"a = 1E999", "6@2"},
        {"a = 1 ? ?", "63445@2"},
        {"a = (1)_", "63445@2"},
        {"a\xD7 = 1", "63445@2"},
        {"Print% 1", "63186@2"},
        {"Print$ 1", "63186@2"},
        {std::string(41, 'a') + " = 1", "63336@2"},
        {"a = \"open\nb = (", "63159@2 63143@3"},
        {"a = 1 + _\n2 + _\n)", "63143@4"},
        {"a = \"" + std::string(1024, 'x') + "\"", "63144@2"},
        {"'" + std::string(5000, 'x') + "\nb = (", "63535@2 63143@3"},
        {"a = " + std::string(2000, '(') + "\nb = (", "63535@2"},
    });
}

// A character of UTF-8 is named whole, though its first byte may be a letter of the code page; in a line that is not
// UTF-8 each byte is a character, though some of its bytes would spell UTF-8.
TEST_F(SyntaxErrors, UnknownCharactersAreNamedAsWritten) {
    const struct {
        std::string statement, character;
    } cases[] = {
        {"café→ = 1", "→"},
        {"☕", "☕"},
        {"a = 1 €", "€"},
        {"[a😀b] = 1", "😀"},
        {"a = 1 \xA9", "\xA9"},
        {"caf\xC3\xA9 \xFF = 1", "\xA9"},
        {"a = 1 ?", "?"},
        {"x\xE9 = \xE2\x86\x92", "\x86"},  // "â" is a letter
        {"x\xE9 = 1 \xC3\xA9", "\xA9"},
        {"\xE9 = 1 \xE2\x98\x95", "\x98"},
    };
    // In `caf\xC3\xA9 \xFF` the last byte cannot be UTF-8, so the whole line is taken byte by
    // byte. `\xC3` is then a letter and part of the name, and `\xA9` is the first character to be
    // refused.
    for (const auto& [statement, character] : cases) {
        const CompileOutcome outcome = compile(InMain(statement));
        // Stops before `messages[0]` is read from an empty list.
        ASSERT_FALSE(outcome.messages.empty()) << statement;
        EXPECT_EQ(outcome.messages[0].code, 63445) << statement;
        EXPECT_EQ(outcome.messages[0].text, "Unknown character '" + character + "'") << statement;
    }
}

TEST_F(SyntaxErrors, InMetacommands) {
    std::string saves;
    for (int i = 0; i < 33; ++i) saves += "'$CSTRINGS SAVE\n";
    // The source after the 33 saves starts with a `RESTORE` that must fail. Its own `SAVE` and
    // second `RESTORE` then match and get no message. Of the escapes, `\x414` and `\400` are 1044
    // and 256, beyond a byte, and `\xg` has no digit; each is reported although they share a line.
    expectInScript({
        {"'$", "63446@1"},
        {"'$Pragma\n", "63446@1"},
        {"'$OPTION:\n", "63446@1"},
        {"'$OPTION: DY\n", "63446@1"},
        {"'$CSTRINGS SAVE ALL\n", "63446@1"},
        {"'$NOCSTRINGS RESTORE\n", "63446@1"},
        {saves, "63024@33"},
        // Nothing of that is left for the next compile.
        {"'$CSTRINGS RESTORE\n'$CSTRINGS SAVE\n'$CSTRINGS RESTORE\n", "63026@1"},
        {"'$CSTRINGS\nConst a = \"\\x414\", b = \"\\400\", c = \"\\xg\"\n", "63294@2 63294@2 63294@2"},
        {"'$CSTRINGS\nConst a = \"\\\n", "63159@2 63294@2"},
    });
}

}  // namespace
}  // namespace kx::test
