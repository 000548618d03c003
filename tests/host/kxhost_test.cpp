#include <gmock/gmock.h>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/text/utf8.h"
#include "tests/support/locations.h"
#include "tests/support/program.h"
#include "tests/support/scratch_folder.h"

namespace kx::test {
namespace {

using testing::HasSubstr;

class Kxhost : public testing::Test {
protected:
    static ProgramResult kxhost(std::vector<std::string> arguments, std::string_view input = {}) {
        arguments.insert(arguments.begin(), BuiltPath("bin/kxhost"));
        return RunProgram(arguments, input);
    }

    const ScratchFolder folder;
};

TEST_F(Kxhost, TheConsoleSpeaksUtf8) {
    // What the user types, and the command line, are spelt as the script is; and what it prints shows as it was
    // written, in UTF-8 or byte by byte in Windows-1252.
    struct Case {
        std::string_view accent, euro, output;
    };
    for (const auto& [accent, euro, output] :
         {Case{"é→", "€", "é→2ü5-10\n"}, Case{"\xE9\x80", "\x80", "é€1ü3-1-1\n"}}) {
        folder.write("a.kxs", "Sub Main\nInput \"? \", s$\nPrint \"" + std::string{accent} +
                                  "\";\nPrint Len(s$) & s$ & Len(Command$) & (Command$ = \"" + std::string{euro} +
                                  " b\") & (s$ = Chr$(252))\nEnd Sub");
        const ProgramResult result = kxhost({"run", "a.kxs", "€", "b"}, "ü\n");
        EXPECT_THAT(result.output, testing::EndsWith(output)) << result.errors;
    }
}

TEST_F(Kxhost, TextFromOutsideEqualsTheLiteralsOfEitherEncoding) {
    // In the Windows-1252 script, "€" stands where the UTF-8 one has the arrow, which the code page lacks. Text from
    // outside with a character that the code page lacks keeps its UTF-8 in a UTF-8 script, and has one replacement for
    // it in a Windows-1252 one, which prints as U+FFFD.
    struct Encoding {
        std::string_view name, e, cafe, deja, sign, arrow, g, c, foreign;
    };
    const Encoding encodings[] = {
        {"UTF-8", "é", "café", "déjà", "→", "é→", "Ĝ", "Č", "é→ 5"},
        {"Windows-1252", "\xE9", "caf\xE9", "d\xE9j\xE0", "\x80", "\xE9\x80", "\xC0", "\xC1", "é\uFFFD 2"}};
    const std::string_view script = R"(Sub Main
    Dim i As Integer, entry As String, typed As String, both As String
    Line Input typed
    MkDir "{deja}": ChDir "{deja}"
    Open "{cafe}.txt" For Output As 1: Close 1
    Open "{arrow}.txt" For Output As 1: Print #1, "x": Close 1
    Do
        i = i + 1: entry = Environ$(i)
    Loop Until Left$(entry, 6) = "DRINK=" Or entry = ""
    both = "{cafe} {arrow}"
    Print Command$ = both; Len(Command$) = Len(both); Environ$("drink") = both; Mid$(entry, 7) = both; typed = both
    Print Dir$("caf*.txt") = "{cafe}.txt"; Dir$("*{arrow}*.*") = "{arrow}.txt"; Dir$("?{sign}.*") = "{arrow}.txt"
    Print Right$(CurDir$, Len("{deja}")) = "{deja}"; Len(CurDir$) - Len(Left$(CurDir$, InStr(CurDir$, "{deja}") - 1))
    Print FileLen(Dir$("*{arrow}.*")); FileLen(CurDir$ + "\" + Dir$("{cafe}.*")); Dir$("{e}*.txt") = "{arrow}.txt"
    Open "{g}x.txt" For Output As 1: Close 1
    Print Dir$("{c}*.txt") = ""; Dir$("{g}X.TXT") = "{g}x.txt"; Dir$("?X.*") = "{g}x.txt"; FileLen("{e}{sign}.TXT")
    Print Environ$("FOREIGN"); Len(Environ$("FOREIGN"))
End Sub
)";
    setenv("FOREIGN", "é→", 1);
    for (const Encoding& encoding : encodings) {
        std::string source{script};
        for (const auto& [placeholder, text] :
             std::initializer_list<std::pair<std::string_view, std::string_view>>{{"{e}", encoding.e},
                                                                                  {"{cafe}", encoding.cafe},
                                                                                  {"{deja}", encoding.deja},
                                                                                  {"{sign}", encoding.sign},
                                                                                  {"{arrow}", encoding.arrow},
                                                                                  {"{g}", encoding.g},
                                                                                  {"{c}", encoding.c}}) {
            for (size_t at = source.find(placeholder); at != source.npos; at = source.find(placeholder, at)) {
                source.replace(at, placeholder.size(), text);
            }
        }
        const std::string outside = "café " + platform::ToUtf8(encoding.arrow);
        setenv("DRINK", outside.c_str(), 1);
        std::filesystem::remove_all(folder.path("déjà"));
        folder.write("t.kxs", source);
        ASSERT_EQ(kxhost({"compile", "t.kxs", "-o", "t.bin"}).errors, "") << encoding.name;
        for (const std::string_view file : {"t.kxs", "t.bin"}) {
            std::filesystem::remove_all(folder.path("déjà"));
            const ProgramResult result =
                kxhost({"run", std::string{file}, "café", platform::ToUtf8(encoding.arrow)}, outside + "\n");
            EXPECT_EQ(result.output, "-1 -1 -1 -1 -1 \n-1 -1 -1 \n-1  " + std::to_string(encoding.deja.size()) +
                                         " \n 3  0 -1 \n-1 -1 -1  3 \n" + std::string{encoding.foreign} + " \n")
                << encoding.name << " " << file << result.errors;
        }
    }
    unsetenv("DRINK");
    unsetenv("FOREIGN");
}

TEST_F(Kxhost, AWindows1252ScriptNamesNoFileByACharacterThatTheCodePageLacks) {
    // "Č" and "Ĉ" come in as one replacement each, which goes out as U+FFFD; and yet no name with it finds "�aj.txt",
    // so a script that kills what Dir$ gives never deletes another file than it was given. The script's own names go
    // out in the code page.
    for (const char* name : {"Xaj.txt", "Čaj.txt", "Ĉaj.txt", "\uFFFDaj.txt"}) folder.write(name, "x");
    std::string script = R"(Sub Main
    On Error Resume Next
    Print Command$ & " f{u}r"; Len(Command$)
    Open "CAF{E}{dots}.txt" For Output As 1: Close 1
    Open Command$ & " f{u}r.txt" For Output As 1: Print Err;: Err = 0
    Kill Command$ & ".txt": Print Err;: Err = 0
    FileCopy "Xaj.txt", Command$ & ".txt": Print Err;: Err = 0
    Name "Xaj.txt" As Command$ & ".txt": Print Err;: Err = 0
    size& = FileLen(Command$ & ".txt"): Print Err;: Err = 0
    Print "[" & Dir$(Command$ & "*") & "]"; Err
    n$ = Dir$("*aj.txt")
    Do While n$ <> ""
        Print n$;
        If Left$(n$, 1) <> "X" Then Kill n$: Print Err;: Err = 0
        n$ = Dir$
    Loop
End Sub
)";
    for (const auto& [placeholder, byte] : {std::pair{"{u}", "\xFC"}, {"{E}", "\xC9"}, {"{dots}", "\x85"}}) {
        for (size_t at; (at = script.find(placeholder)) != script.npos;) script.replace(at, strlen(placeholder), byte);
    }
    folder.write("w.kxs", script);
    const ProgramResult result = kxhost({"run", "w.kxs", "Čaj"});
    EXPECT_EQ(result.output,
              "\uFFFDaj für 3 \n 53  53  53  53  53 [] 0 \nXaj.txt\uFFFDaj.txt 53 \uFFFDaj.txt 53 "
              "\uFFFDaj.txt 53 ")
        << result.errors;
    for (const char* name : {"Xaj.txt", "Čaj.txt", "Ĉaj.txt", "\uFFFDaj.txt"})
        EXPECT_EQ(folder.read(name), "x") << name;
    EXPECT_FALSE(std::filesystem::exists(folder.path("\uFFFDaj für.txt")));
    EXPECT_TRUE(std::filesystem::exists(folder.path("CAFÉ….txt")));  // C9 85 would spell "Ʌ"
}

TEST_F(Kxhost, TheNamesAndCommandLinesThatAScriptGivesOtherScriptsAreSpeltAsTheScriptIs) {
    // "Ã©" of the code page is the bytes C3 A9, which would spell "é" in UTF-8: each name must find "Ã©" and never
    // "é". A Windows-1252 name with a character that the code page lacks names no script, not even "x\uFFFD.kxs".
    // A command line reads in the script it is given to as it was written in the one that gives it.
    for (const auto& [wrong, right] : {std::pair{"é", "wrong "}, std::pair{"Ã©", ""}}) {
        folder.write(std::string{wrong} + ".inc", "Sub Inc\nPrint \"" + std::string{right} + "include\"\nEnd Sub\n");
        folder.write(std::string{wrong} + ".kxs", "Sub Main\nPrint \"" + std::string{right} +
                                                      "main\"\nEnd Sub\nFunction Who() As String\nWho = \"" +
                                                      std::string{right} + "library\"\nEnd Function\n");
    }
    folder.write("x\uFFFD.kxs", "Sub Main\nPrint \"replacement\"\nEnd Sub\n");
    // The callees, each compares with its own "café".
    folder.write("codepage.kxs", "Sub Main\nPrint Len(Command$); Command$ = \"caf\xE9\"\nEnd Sub\n");
    folder.write("utf8.kxs", "Sub Main\nPrint Len(Command$); Command$ = \"café\"\nEnd Sub\n");
    const std::string caller = R"('$Include "{name}.inc"
Declare Function Who BasicLib "{name}" () As String
Sub Main
    Inc
    Print Who()
    qzRunScript "{name}", ""
    Print qzRunScript("x" & Chr$(129), "")
    CodePage "caf{e}"
    Utf8 "caf{e}"
    qzRunScript "codepage", "caf{e}"
    qzRunScript "utf8", "caf{e}"
End Sub
)";
    struct Encoding {
        std::string_view name, e, atilde;
    };
    for (const auto& [encoding, e, atilde] :
         {Encoding{"UTF-8", "é", "Ã©"}, Encoding{"Windows-1252", "\xE9", "\xC3\xA9"}}) {
        const auto spelt = [&](std::string text) {
            for (const auto& [placeholder, value] : {std::pair{"{e}", e}, {"{name}", atilde}}) {
                for (size_t at; (at = text.find(placeholder)) != text.npos;)
                    text.replace(at, strlen(placeholder), value);
            }
            return text;
        };
        folder.write("caller.kxs", spelt(caller));
        const ProgramResult result = kxhost({"run", "caller.kxs"});
        EXPECT_EQ(result.output, "include\nlibrary\nmain\n 53 \n 4 -1 \n 5 -1 \n 4 -1 \n 5 -1 \n")
            << encoding << result.errors;
    }
}

TEST_F(Kxhost, AScriptNameThatNoUtf8SpellsIsRefusedAndNamesNoOtherScript) {
    // Beside "bad" and the byte FF stands "badÿ", as the code page reads that byte. A Windows-1252 script means "ÿ" by
    // it; to a UTF-8 script it is a byte of a name, which the script-file hooks, taking UTF-8, cannot be given, so the
    // run is refused rather than given "badÿ". Names written as literals are UTF-8 in a UTF-8 script.
    for (const auto& [name, who] : {std::pair{"bad\xFF", "byte"}, std::pair{"bad\xC3\xBF", "y"}}) {
        folder.write(std::string{name} + ".kxs", "Sub Main\nPrint \"" + std::string{who} + " main\"\nEnd Sub\n" +
                                                     "Function Who() As String\nWho = \"" + who +
                                                     " library\"\nEnd Function\n");
        folder.write(std::string{name} + ".inc", "Sub Inc\nPrint \"" + std::string{who} + " include\"\nEnd Sub\n");
    }
    const std::string caller = R"('$Include "bad{y}.inc"
Declare Function Who BasicLib "bad{y}" () As String
Sub Main
    Inc
    Print Who()
    Print qzRunScript("bad" & Chr$(255), "")
    Print qzRunScript("bad" & Chr$(255) & ".kxs", "")
    On Error Resume Next
    qzRunScript "bad" & Chr$(255), ""
    Print Err
End Sub
)";
    const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
        {"UTF-8", "\xC3\xBF", "y include\ny library\n 53 \n 53 \n 53 \n"},
        {"Windows-1252", "\xFF", "y include\ny library\ny main\n 0 \ny main\n 0 \ny main\n 0 \n"},
    };
    for (const auto& [encoding, y, output] : cases) {
        std::string source = caller;
        for (size_t at; (at = source.find("{y}")) != source.npos;) source.replace(at, 3, y);
        folder.write("caller.kxs", source);
        const ProgramResult result = kxhost({"run", "caller.kxs"});
        EXPECT_EQ(result.output, output) << encoding << result.errors;
    }
}

TEST_F(Kxhost, AnErrorTellsAScriptsOwnTextInItsEncoding) {
    // C9 85 is "É…" in the code page and "Ʌ" in UTF-8; the "é" makes the first three scripts Windows-1252. A message
    // whose UTF-8 outgrows the error record ends at a whole character.
    const std::string longName = std::string(60, '\xE9') + ".txt";
    std::string euros;
    for (int i = 0; i < 60; ++i) euros += "€";
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"run.kxs", "Sub Main\n' \xE9\nOpen \"CAF\xC9\x85.txt\" For Input As 1\nEnd Sub\n",
         "run.kxs:3: error 53: File 'CAFÉ….txt' not found\n"},
        {"include.kxs", "'$Include \"CAF\xC9\x85.inc\"\nSub Main\nPrint \"\xE9\"\nEnd Sub\n",
         "include.kxs:1: error 53: File 'CAFÉ….inc' not found\n"},
        {"long.kxs", "Sub Main\nOpen \"" + longName + "\" For Input As 1\nEnd Sub\n", ""},
        {"utf8.kxs", "Sub Main\n' é\nOpen \"Čaj.txt\" For Input As 1\nEnd Sub\n",
         "utf8.kxs:3: error 53: File 'Čaj.txt' not found\n"},
        // A UTF-8 script's text is cut at a whole character too, both in the message and in the record.
        {"euros.kxs", "Sub Main\nOpen \"" + euros + ".txt\" For Input As 1\nEnd Sub\n",
         "euros.kxs:2: error 53: File '" + euros.substr(0, 39) + "' not found\n"},
        {"unclosed.kxs", "Sub Main\nPrint \"" + euros.substr(0, 60) + "\nEnd Sub\n",
         "unclosed.kxs:2: error -2377: Missing double quote at end of string:  ''" + euros.substr(0, 39) + "\n"},
        // In Windows-1252 each byte is a character, though "\xC3\xA9" would be one of UTF-8 where the cut falls.
        {"cut.kxs", "Sub Main\n' \xE9\nOpen \"" + std::string(39, 'a') + "\xC3\xA9.txt\" For Input As 1\nEnd Sub\n",
         "cut.kxs:3: error 53: File '" + std::string(39, 'a') + "\u00C3' not found\n"},
        {"cut_unclosed.kxs", "Sub Main\n' \xE9\nPrint \"" + std::string(39, 'a') + "\xC3\xA9\nEnd Sub\n",
         "cut_unclosed.kxs:3: error -2377: Missing double quote at end of string:  ''" + std::string(39, 'a') +
             "\u00C3\n"},
        // A compile quotes each file as it is written, whatever the encoding of the module that includes it.
        {"mixed.kxs", "'$Include \"cp.inc\"\nSub Main\nx = 1 … 2\nEnd Sub\n",
         "mixed.kxs:3: error -2091: Unknown character '…'\n"},
        {"mixed_include.kxs", "'$Include \"bad.inc\"\nSub Main\nPrint \"é\"\nEnd Sub\n",
         "bad.inc:2: error -2091: Unknown character '…'\n"}};
    folder.write("cp.inc", "Const e = \"\xE9\"\n");
    folder.write("bad.inc", "Const e = \"\xE9\"\nConst f = 1 \x85 2\n");
    for (const auto& [file, script, message] : cases) {
        folder.write(file, script);
        const ProgramResult result = kxhost({"run", file});
        if (!message.empty()) {
            EXPECT_EQ(result.errors, message);
            continue;
        }
        EXPECT_TRUE(platform::IsWellFormedUtf8(result.errors)) << result.errors;
        EXPECT_THAT(result.errors, HasSubstr("long.kxs:2: error 53: File 'éééé"));
    }
}

TEST_F(Kxhost, AWindows1252LineThatOutgrowsAStringInUtf8PrintsWhole) {
    // The second line's UTF-8 is one byte too long for a string with its CR, and the third's takes its LF too.
    folder.write("long.kxs",
                 "Sub Main\nPrint String$(20000, \"\xE9\"); String$(20000, \"\xE9\"); \"|\"\n"
                 "Print String$(32767, \"\xE9\")\nPrint String$(32766, \"\xE9\"); \"|\"\nEnd Sub\n");
    const ProgramResult result = kxhost({"run", "long.kxs"});
    std::string expected;
    for (int i = 0; i < 40000; ++i) expected += "é";
    expected += "|\n";
    for (int i = 0; i < 32767; ++i) expected += "é";
    expected += "\n";
    for (int i = 0; i < 32766; ++i) expected += "é";
    EXPECT_EQ(result.output, expected + "|\n") << result.errors;
}

TEST_F(Kxhost, AUtf8ScriptNamesFilesByTheirBytes) {
    // Beside each name that is not UTF-8 stands the one that the code page would read it as. A UTF-8 script takes a
    // name as the system gave it and touches no other file; its Windows-1252 twin gets a replacement for each stray
    // byte, which names no file. Shown text is read sequence by sequence, and a byte that the code page leaves
    // unassigned goes to the console as it goes to a name.
    const std::vector<std::string> names{"bad\xFF.txt", "badÿ.txt", "x\x81.txt", "x\xC2\x81.txt", "s\xE9.dat"};
    const std::string script = R"(Sub Main
    On Error Resume Next
    Kill Command$: Print Err;: Err = 0
    n$ = Dir$("*.dat")
    Do While n$ <> ""
        Kill n$: Print Len(n$); Err;: Err = 0
        n$ = Dir$
    Loop
    Print
    Print Chr$(129); Chr$(233); " caf{e}"
End Sub
' {e}
)";
    struct Case {
        std::string_view encoding, e, argument, output;
        std::vector<std::string> removed;
    };
    const Case cases[] = {
        {"UTF-8", "é", "bad\xFF.txt", " 0  6  0 \n\x81é café\n", {"bad\xFF.txt", "s\xE9.dat"}},
        {"UTF-8", "é", "x\x81.txt", " 0  6  0 \n\x81é café\n", {"x\x81.txt", "s\xE9.dat"}},
        {"Windows-1252", "\xE9", "bad\xFF.txt", " 53 \n\uFFFDé café\n", {}},
        {"Windows-1252", "\xE9", "x\x81.txt", " 53 \n\uFFFDé café\n", {}},
    };
    for (const auto& [encoding, e, argument, output, removed] : cases) {
        for (const std::string& name : names) folder.write(name, "x");
        std::string source = script;
        for (size_t at; (at = source.find("{e}")) != source.npos;) source.replace(at, 3, e);
        folder.write("n.kxs", source);
        const ProgramResult result = kxhost({"run", "n.kxs", std::string{argument}});
        EXPECT_EQ(result.output, output) << encoding << " " << argument << result.errors;
        for (const std::string& name : names) {
            const bool isRemoved = std::find(removed.begin(), removed.end(), name) != removed.end();
            EXPECT_NE(std::filesystem::exists(folder.path(name)), isRemoved) << encoding << " " << argument << name;
        }
    }
}

TEST_F(Kxhost, EveryStatementNamesAFileInItsModulesEncoding) {
    // Chr$(233) is a byte of its own: a UTF-8 script names a file by it as it stands, and a Windows-1252 one by "é".
    const std::string script = R"(Sub Main
    e$ = Chr$(233)
    Open e$ & "o.txt" For Output As 1: Print #1, "abc": Close 1
    FileCopy e$ & "o.txt", e$ & "c.txt"
    Name e$ & "c.txt" As e$ & "n.txt"
    MkDir e$ & "d"
    SetAttr e$ & "n.txt", 1
    Print FileLen(e$ & "o.txt"); GetAttr(e$ & "n.txt"); Year(FileDateTime(e$ & "o.txt")) > 2000
    SetAttr e$ & "n.txt", 0
    Name e$ & "n.txt" As Chr$(201) & "n.txt"
    MkDir e$ & "r": RmDir e$ & "r"
    Print Dir$(e$ & "o.*") = e$ & "o.txt"; Dir$(e$ & "*", 16) = e$ & "d"
    ChDir e$ & "d": Print Right$(CurDir$, 2) = e$ & "d": ChDir ".."
    c& = SQLOpen("DRIVER=SQLite3;Database=t.db")
    n = SQLExecQuery(c&, "SELECT 1")
    Print SQLRetrieveToFile(c&, e$ & "q.txt", 0, "")
    Open e$ & "k.txt" For Output As 1: Close 1
    Kill e$ & "k.txt"
    x = Shell("cp a.txt " & e$ & "s.txt")
    t! = Timer
    Do While Dir$(e$ & "s.txt") = "" And Timer - t! < 10
    Loop
    Print Dir$(e$ & "s.txt") = e$ & "s.txt"
End Sub
)";
    folder.write("a.txt", "x");
    // A new name that differs only in case is written as it is given.
    for (const auto& [marker, prefix, other, upper] :
         {std::tuple{"", "\xE9", "é", "\xC9"}, std::tuple{"' \xE9\n", "é", "\xE9", "É"}}) {
        folder.write("f.kxs", script + marker);
        const ProgramResult result = kxhost({"run", "f.kxs"});
        EXPECT_EQ(result.output, " 5  1 -1 \n-1 -1 \n-1 \n 1 \n-1 \n") << prefix << result.errors;
        const auto exists = [&](std::string_view start, const char* name) {
            return std::filesystem::exists(folder.path(std::string{start} + name));
        };
        for (const char* name : {"o.txt", "d", "q.txt", "s.txt"}) {
            EXPECT_TRUE(exists(prefix, name)) << prefix << name;
            EXPECT_FALSE(exists(other, name)) << prefix << name;
        }
        EXPECT_TRUE(exists(upper, "n.txt")) << prefix;
        for (const char* name : {"c.txt", "k.txt", "n.txt", "r"}) EXPECT_FALSE(exists(prefix, name)) << prefix << name;
        for (const char* name : {"o.txt", "d", "q.txt", "s.txt"})
            std::filesystem::remove(folder.path(prefix + std::string{name}));
        std::filesystem::remove(folder.path(upper + std::string{"n.txt"}));
    }
}

TEST_F(Kxhost, DeclareAndEnvironNameInTheModulesEncoding) {
    // A module's libraries are loaded as it is linked, before any of its code runs: the name still goes out in the
    // module's encoding, and only the library spelt in UTF-8 exists.
    Dl_info libc{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&::puts), &libc), 0);
    std::filesystem::create_symlink(libc.dli_fname, folder.path("l\u00EFbc.so"));
    ::setenv("CAF\u00C9", "\u00E9t\u00E9", 1);
    const std::string script = R"(Declare Function strlen Lib "./l{i}bc.so" (ByVal s As String) As Long
Sub Main
    Print strlen("abc"); Environ$("CAF{E}") = "{e}t{e}"; Environ$("caf{e}") = "{e}t{e}"; Environ$("CAF") = ""
    i = 1
    Do While Environ$(i) <> ""
        If InStr(Environ$(i), "CAF{E}=") = 1 Then Print Environ$(i) = "CAF{E}={e}t{e}"
        i = i + 1
    Loop
End Sub
)";
    for (const auto& [i, upper, lower] :
         {std::tuple{"\xEF", "\xC9", "\xE9"}, std::tuple{"\u00EF", "\u00C9", "\u00E9"}}) {
        std::string source = script;
        for (const auto& [marker, text] : {std::pair{"{i}", i}, std::pair{"{E}", upper}, std::pair{"{e}", lower}}) {
            for (size_t at; (at = source.find(marker)) != source.npos;) source.replace(at, 3, text);
        }
        folder.write("d.kxs", source);
        const ProgramResult result = kxhost({"run", "d.kxs"});
        EXPECT_EQ(result.output, " 3 -1 -1 -1 \n-1 \n") << i << result.errors;
    }
    ::unsetenv("CAF\u00C9");
}

TEST_F(Kxhost, LineInputCutsALongReplyAtACharacter) {
    folder.write("in.kxs", "Sub Main\nLine Input s$\nPrint Len(s$); Right$(s$, 2) = \"é\"\nEnd Sub\n");
    std::string reply = "ab";
    for (int i = 0; i < 40000; ++i) reply += "é";
    const ProgramResult result = kxhost({"run", "in.kxs"}, reply + "\n");
    EXPECT_EQ(result.output, " 65534 -1 \n") << result.errors;
}

TEST_F(Kxhost, AFailureIsOneLineAndAStatus) {
    folder.write("runs.kxs", "Sub Main\nError 11\nEnd Sub");
    folder.write("calls.kxs", "Sub Main\nruns\nEnd Sub");
    folder.write("bad.kxs", "Sub Main\n\nWend\nEnd Sub");
    folder.write("asks.kxs", "Sub Main\nInput s$\nEnd Sub");
    folder.write("stops.kxs", "Sub Main\n\nStop\nError 11\nEnd Sub");
    folder.write("calls_stop.kxs", "Sub Main\nstops\nError 11\nEnd Sub");
    folder.write("runs_stop.kxs", "Sub Main\nqzRunScript \"stops\", \"\"\nError 11\nEnd Sub");
    const std::tuple<std::string, int, std::string> cases[] = {
        {"runs.kxs", 1, "runs.kxs:2: error 11: Division by zero\n"},
        {"calls.kxs", 1, folder.path("runs.kxs") + ":2: error 11: Division by zero\n"},
        {"asks.kxs", 1, "asks.kxs:2: error 62: Input past end of file\n"},
        {"bad.kxs", 2, "bad.kxs:3: error -2294: WEND without WHILE\n"},
        {"stops.kxs", 0, "stops.kxs:3: stopped by Stop\n"},
        {"calls_stop.kxs", 0, folder.path("stops.kxs") + ":3: stopped by Stop\n"},
        {"runs_stop.kxs", 1, "runs_stop.kxs:3: error 11: Division by zero\n"},  // qzRunScript's script ends alone
        {"none.kxs", 2, "none.kxs: error 53: No such file or directory\n"}};
    for (const auto& [file, status, message] : cases) {
        const ProgramResult result = kxhost({"run", file});
        EXPECT_EQ(result.status, status) << file;
        EXPECT_EQ(result.errors, message);
    }
    EXPECT_EQ(kxhost({"run"}).status, 2);
    EXPECT_THAT(kxhost({"--help"}).output, HasSubstr("kxhost run FILE"));
}

// The codec's libraries warn of some damage on their own; the one line is still the host's.
TEST_F(Kxhost, ADamagedScriptFileIsOneLineAndAStatus) {
    folder.write("a.kxs", "Sub Main\nPrint \"hi\"\nEnd Sub\n");
    ASSERT_EQ(kxhost({"compile", "a.kxs", "-o", "good.kxs"}).status, 0);
    const std::string good = folder.read("good.kxs");
    // The header's number of the first sector of the small-stream allocation table, and that table's first entry:
    // either way a stream's chain of blocks falls short.
    for (const size_t offset : {60, 1536}) {
        SCOPED_TRACE(offset);
        std::string damaged = good;
        damaged[offset] = '\0';
        folder.write("damaged.kxs", damaged);
        const ProgramResult result = kxhost({"run", "damaged.kxs"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.errors, "damaged.kxs: error -1012: File error in Varnel Basic file system\n");
    }
}

TEST_F(Kxhost, CompilesListsAndRunsWithoutChangingItsInput) {
    const std::string text = "'$INCLUDE: \"words.inc\"\nSub Main\nx = Word\nPrint x\nEnd Sub\n";
    folder.write("src/a.kxs", text);
    folder.write("src/words.inc", "Const Word = \"hi\"\n");
    EXPECT_EQ(kxhost({"compile", "src/a.kxs", "-o", "src/./a.kxs"}).status, 2);
    EXPECT_EQ(kxhost({"compile", "src/a.kxs", "-o", "src/out.kxs"}).errors, "");
    EXPECT_EQ(folder.read("src/a.kxs"), text);

    const std::string compiled = folder.read("src/out.kxs");
    EXPECT_THAT(compiled, testing::StartsWith("\xD0\xCF"));
    EXPECT_EQ(kxhost({"run", "src/out.kxs"}).output, "hi\n");
    EXPECT_THAT(kxhost({"list", "src/out.kxs"}).output, testing::AllOf(HasSubstr("Print x"), HasSubstr("STORE_V")));
    EXPECT_EQ(folder.read("src/out.kxs"), compiled);

    // A script file runs the module that it holds, which needs its include no more; its text is compiled anew.
    std::filesystem::rename(folder.path("src/words.inc"), folder.path("src/words.off"));
    EXPECT_EQ(kxhost({"run", "src/out.kxs"}).output, "hi\n");
    EXPECT_EQ(kxhost({"run", "src/a.kxs"}).status, 2);
    std::filesystem::rename(folder.path("src/words.off"), folder.path("src/words.inc"));

    folder.write("src/a.kxs", "Sub Main\nWend\nEnd Sub\n");
    EXPECT_THAT(kxhost({"compile", "src/a.kxs", "-o", "src/out.kxs"}).errors, testing::StartsWith("src/a.kxs:2: "));
    EXPECT_EQ(folder.read("src/out.kxs"), compiled);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator{"src"}, {}), 3);
}

// However far the compile gets before the disk is full, the one message names the output, and nothing is left behind.
// The disk is a small file system in a mount namespace of the test's own.
TEST_F(Kxhost, ACompileOnAFullDiskNamesTheOutput) {
    if (RunProgram({"unshare", "-rm", "true"}).status != 0) GTEST_SKIP() << "no namespace to mount a small disk in";
    folder.write("a.kxs", "Sub Main\nPrint \"hi\"\nEnd Sub\n");
    std::filesystem::create_directory("disk");
    constexpr int kDiskKilobytes = 256;
    int failures = 0;
    bool hasCompiled = false;
    for (int free = 0; !hasCompiled && free <= 64; free += 4) {
        const std::string commands =
            "mount -t tmpfs -o size=" + std::to_string(kDiskKilobytes) + "k tmpfs disk || exit; head -c " +
            std::to_string((kDiskKilobytes - free) * 1024) +
            " /dev/zero >disk/filler; \"$0\" compile a.kxs -o disk/out.kxs; echo $?; ls -A disk";
        const ProgramResult result = RunProgram({"unshare", "-rm", "sh", "-c", commands, BuiltPath("bin/kxhost")});
        hasCompiled = result.output == "0\nfiller\nout.kxs\n";
        if (hasCompiled) break;
        ++failures;
        EXPECT_EQ(result.output, "2\nfiller\n") << free;
        EXPECT_EQ(result.errors, "disk/out.kxs: error 61: Disk full\n") << free;
    }
    EXPECT_TRUE(hasCompiled);
    EXPECT_GE(failures, 2);  // the copy of the source, and then the compiled script, did not fit
}

TEST_F(Kxhost, AFileThatOutgrowsTheLimitOnFileSizesIsAFailedWrite) {
    // The limit stops first the copy of the source, then the compiled script, then a run's Print: each is reported as
    // a write that failed, and a compile leaves no file behind, where the signal for it would end kxhost mid-write.
    std::string source;
    for (int procedure = 0; procedure < 20; ++procedure) {
        source += "Sub S" + std::to_string(procedure) + "\n";
        for (int line = 0; line < 150; ++line) source += "x = " + std::to_string(line) + "\n";
        source += "End Sub\n";
    }
    folder.write("a.kxs", source +
                              "Sub Main\nOpen \"out/w.txt\" For Output As 1\nPrint #1, String$(30000, \"x\")\n"
                              "Close 1\nEnd Sub\n");
    std::filesystem::create_directory("out");
    int failures = 0;
    bool hasCompiled = false;
    for (int blocks = 16; !hasCompiled && blocks <= 512; blocks += 16) {
        const ProgramResult result = RunProgram(
            {"env", "--default-signal=XFSZ", "sh", "-c",
             "ulimit -f " + std::to_string(blocks) + "; \"$0\" compile a.kxs -o out/a.kxf; echo $?; ls -A out",
             BuiltPath("bin/kxhost")});
        hasCompiled = result.output == "0\na.kxf\n";
        if (hasCompiled) break;
        ++failures;
        EXPECT_EQ(result.output, "2\n") << blocks;
        EXPECT_THAT(result.errors, testing::MatchesRegex("out/a.kxf: error -?[0-9]+: [^\n]*\n")) << blocks;
    }
    EXPECT_TRUE(hasCompiled);
    EXPECT_GE(failures, 2);

    const ProgramResult run = RunProgram({"env", "--default-signal=XFSZ", "sh", "-c",
                                          "ulimit -f 16; \"$0\" run out/a.kxf; echo $?", BuiltPath("bin/kxhost")});
    EXPECT_EQ(run.output, "1\n");
    EXPECT_THAT(run.errors, HasSubstr("error 61: Disk full"));
}

/// The one child of `process`, once it has one; 0 if none comes within the time.
pid_t ChildOf(pid_t process) {
    const std::string children = "/proc/" + std::to_string(process) + "/task/" + std::to_string(process) + "/children";
    for (int tries = 0; tries < 500; ++tries) {
        pid_t child = 0;
        if (std::ifstream{children} >> child) return child;
        usleep(10'000);
    }
    return 0;
}

/// Starts `arguments` in a process group of its own, with the codec that hangs preloaded; 0 if it cannot be started.
pid_t StartWithAHangingCodec(std::vector<std::string> arguments) {
    std::string preload = "LD_PRELOAD=" + BuiltPath("tests/kx_stuck_codec.so"),
                // Under the sanitizers, their runtime need not come before what is preloaded.
        sanitizer = "ASAN_OPTIONS=verify_asan_link_order=0";
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    char* envp[] = {preload.data(), sanitizer.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t process = 0;
    const int failure = posix_spawn(&process, argv[0], nullptr, &attributes, argv.data(), envp);
    posix_spawnattr_destroy(&attributes);
    return failure == 0 ? process : 0;
}

/// The status with which `process` ends within five seconds; if it does not, a failure, and its group is killed.
int StatusOnceEnded(pid_t process) {
    int status = 0;
    for (int tries = 0; tries < 500 && waitpid(process, &status, WNOHANG) == 0; ++tries) usleep(10'000);
    if (!WIFSIGNALED(status) && !WIFEXITED(status)) {
        ADD_FAILURE() << "kxhost did not end";
        kill(-process, SIGKILL);
        waitpid(process, &status, 0);
    }
    return status;
}

// A compile that hangs inside the codec's libraries is ended by the signals that end kxhost: Ctrl-C to the terminal's
// group, or a signal to kxhost alone, which passes it on. Either way the copy that it compiles goes.
TEST_F(Kxhost, ASignalEndsAHangingCompileAndRemovesItsCopy) {
    folder.write("a.kxs", "Sub Main\nEnd Sub\n");
    struct Case {
        int signal;
        bool toGroup;
    };
    for (const auto [signal, toGroup] : {Case{SIGINT, true}, Case{SIGTERM, false}, Case{SIGHUP, false}}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t kxhost = StartWithAHangingCodec({BuiltPath("bin/kxhost"), "compile", "a.kxs", "-o", "out.kxs"});
        ASSERT_NE(kxhost, 0);

        const pid_t compiling = ChildOf(kxhost);
        EXPECT_NE(compiling, 0);
        const std::string copy = ".kxhost-" + std::to_string(kxhost) + ".kxs";
        EXPECT_TRUE(folder.has(copy));
        kill(toGroup ? -kxhost : kxhost, signal);
        const int status = StatusOnceEnded(kxhost);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_FALSE(folder.has(copy));
        EXPECT_FALSE(folder.has("out.kxs"));
        EXPECT_NE(kill(compiling, 0), 0);
    }
}

// A signal that kxhost was started with ignored, as nohup and a shell's background jobs start programs, stays ignored
// by it and by its compiling child; the others still end both and remove the copy.
TEST_F(Kxhost, ACompileKeepsIgnoringTheSignalsThatItWasStartedIgnoring) {
    folder.write("a.kxs", "Sub Main\nEnd Sub\n");
    const pid_t kxhost = StartWithAHangingCodec(
        {"/bin/sh", "-c", "trap '' HUP INT; exec \"$0\" compile a.kxs -o out.kxs", BuiltPath("bin/kxhost")});
    ASSERT_NE(kxhost, 0);

    const pid_t compiling = ChildOf(kxhost);
    ASSERT_NE(compiling, 0);
    const std::string copy = ".kxhost-" + std::to_string(kxhost) + ".kxs";
    for (const int ignored : {SIGHUP, SIGINT}) {
        kill(-kxhost, ignored);
        kill(kxhost, ignored);
    }
    usleep(200'000);
    int status = 0;
    EXPECT_EQ(waitpid(kxhost, &status, WNOHANG), 0);
    EXPECT_EQ(kill(compiling, 0), 0);
    EXPECT_TRUE(folder.has(copy));

    kill(kxhost, SIGTERM);
    status = StatusOnceEnded(kxhost);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(folder.has(copy));
}

// A host may load the library by a relative path and change its current directory before the library first needs its
// codec, which lies beside it.
TEST_F(Kxhost, ALibraryLoadedByARelativePathFindsItsCodecAfterTheHostMoves) {
    folder.write("a.kxs", "Sub Main\nEnd Sub\n");
    ASSERT_EQ(kxhost({"compile", "a.kxs", "-o", "b.kxs"}).status, 0);
    const std::string library = std::filesystem::relative(BuiltPath("lib/libKX220E.so")).string();
    ASSERT_NE(library.find('/'), std::string::npos);
    std::filesystem::create_directories("one/two/three");
    for (const std::string& to : {std::string{"."}, folder.path("one/two/three")}) {
        const ProgramResult result = RunProgram({BuiltPath("tests/moving_host"), library, to, folder.path("b.kxs")});
        EXPECT_EQ(result.output, "1 0\n") << to;
    }
}

TEST_F(Kxhost, CtrlCStopsTheScriptAndKeepsWhatItWrote) {
    folder.write(
        "a.kxs",
        "Sub Main\nOpen \"log\" For Output As #1\nPrint #1, \"kept\"\nx = Shell(\"sh interrupt\")\nDo\nLoop\nEnd Sub");
    folder.write("interrupt", "kill -INT $PPID");
    const ProgramResult result = kxhost({"run", "a.kxs"});
    EXPECT_EQ(result.status, 130);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(folder.read("log"), "kept\r\n");
}

TEST_F(Kxhost, WhatWasPrintedSurvivesANativeCallThatEndsTheProcess) {
    folder.write("a.kxs",
                 "Declare Sub abort Lib \"libc.so.6\" ()\nSub Main\nPrint \"one\"\nPrint \"two\";\nabort\nEnd Sub");
    const ProgramResult result = kxhost({"run", "a.kxs"});
    EXPECT_EQ(result.status, 128 + SIGABRT);
    EXPECT_EQ(result.output, "one\ntwo");
}

TEST_F(Kxhost, SaysWhyAScriptHadNoDisplayAndWhatToDo) {
    folder.write("a.kxs", "Sub Main\nMsgBox \"hi\"\nEnd Sub");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"},
         "neither DISPLAY nor WAYLAND_DISPLAY names one: run the script in a terminal"},
        {{"-u", "WAYLAND_DISPLAY", "DISPLAY=unix:59999"}, "names cannot be reached: check that it is running"},
        {{"QT_QPA_PLATFORM=offscreen"}, "QT_QPA_PLATFORM=offscreen sends them to none: run the script without it"},
    };
    for (const auto& [environment, explanation] : cases) {
        std::vector<std::string> command{"env"};
        command.insert(command.end(), environment.begin(), environment.end());
        command.insert(command.end(), {BuiltPath("bin/kxhost"), "run", "a.kxs"});
        const ProgramResult result = RunProgram(command);
        EXPECT_EQ(result.status, 1) << explanation;
        // The engine's own number and text come first, as for any error.
        EXPECT_THAT(result.errors, testing::StartsWith("a.kxs:2: error 911: This feature is not implemented"));
        EXPECT_THAT(result.errors, HasSubstr("\nkxhost: message boxes, dialogs and the editors need a display, "));
        EXPECT_THAT(result.errors, HasSubstr(explanation));
    }
}

TEST_F(Kxhost, AnswersHelpAndVersionOnItsOutput) {
    for (const char* option : {"--help", "--version"}) {
        const ProgramResult result = kxhost({option});
        EXPECT_EQ(result.status, 0) << option;
        EXPECT_THAT(result.output, HasSubstr("kxhost")) << option;
        EXPECT_EQ(result.errors, "") << option;
    }
}

TEST_F(Kxhost, ATextScriptLoadsNoHeavyLibrary) {
    const ProgramResult result = RunWithKxhost(
        "Sub Main\nBeep\nDoEvents\nOpen \"/proc/self/maps\" For Input As #1\n"
        "Do Until EOF(1)\nLine Input #1, s$\nPrint s$\nLoop\nEnd Sub");
    EXPECT_THAT(result.output, HasSubstr("libKX220E"));
    EXPECT_THAT(result.output, testing::Not(testing::ContainsRegex("lib(Qt|glib|gsf|X11|xcb|dbus|systemd|odbc)")));
}

// kxhost is written in C, so the library and the codec bring the only C++ runtimes, each its own. Under memcheck,
// which tells operator new from malloc, no block that one of them made may be freed by the other, through a compile
// and a run that read and write a script file.
TEST_F(Kxhost, MemcheckSeesEveryBlockFreedAsItWasMade) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "memcheck cannot run beside the sanitizers";
#endif
    if (RunProgram({"valgrind", "--version"}).status != 0) GTEST_SKIP() << "valgrind is not installed";
    folder.write("a.bas", "Sub Main\nPrint \"hi\"\nEnd Sub\n");
    const std::vector<std::vector<std::string>> commands = {{"compile", "a.bas", "-o", "a.kxs"}, {"run", "a.kxs"}};
    for (std::vector<std::string> command : commands) {
        command.insert(command.begin(), {"valgrind", "--trace-children=yes", "-q", BuiltPath("bin/kxhost")});
        const ProgramResult result = RunProgram(command);
        EXPECT_EQ(result.status, 0) << command[4];
        EXPECT_THAT(result.errors, testing::Not(testing::ContainsRegex("Mismatched|Invalid free"))) << command[4];
    }
}

}  // namespace
}  // namespace kx::test
