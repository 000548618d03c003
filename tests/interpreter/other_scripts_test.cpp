// Calls from one script into another, by declaration and by naming the script.
#include "engine/core/instance/instance.h"
#include "engine/core/interpreter/inspection.h"
#include "engine/core/modules/instruction.h"
#include "engine/core/modules/module.h"
#include "tests/interpreter/running_fixture.h"

namespace kx::test {
namespace {

class OtherScripts : public RunningTest {
protected:
    /// The error that a statement gives after these declarations.
    std::string errorOf(const std::string& declarations, const std::string& statement) {
        folder.write(kSourceFile,
                     declarations + "\n" + InMain("On Error Resume Next\n" + statement + "\nPrint CStr(Err)"));
        const auto runIt = [](const char*) -> int16_t { return MOX_IMPLICIT_CALL; };
        EXPECT_EQ(MOXCOMPILE(instance(), kSourceFile, kModuleFile, nullptr, +runIt, "", nullptr), 0) << statement;
        return runModule();
    }
};

TEST_F(OtherScripts, RefuseWhatTheyDoNotOffer) {
    build("Sub Fine(n As Long)\nEnd Sub\nPrivate Sub Hidden\nEnd Sub\nSub Fails\nError 77\nEnd Sub\n", "lib.kxs");
    EXPECT_EQ(errorOf("Declare Sub Fine BasicLib \"lib\" (n As Long)", "Fine 1"), "0\n");
    EXPECT_EQ(errorOf("Declare Sub Fails BasicLib \"lib\" ()", "Fails"), "77\n");
    EXPECT_EQ(errorOf("Declare Sub Missing BasicLib \"lib\" ()", "Missing"), "903\n");
    EXPECT_EQ(errorOf("Declare Sub Hidden BasicLib \"lib\" ()", "Hidden"), "903\n");
    EXPECT_EQ(errorOf("Declare Sub Fine BasicLib \"lib\" (n As Integer)", "Fine 1"), "906\n");
    EXPECT_EQ(errorOf("Declare Sub Fine BasicLib \"absent\" ()", "Fine"), "53\n");
    EXPECT_EQ(errorOf("", "lib2"), "53\n");
    build("Sub NotMain\nEnd Sub\n", "lib2.kxs");
    EXPECT_EQ(errorOf("", "lib2"), "908\n");
    EXPECT_FALSE(isLoaded("lib"));

    build("Global g As Long\nSub Fine\ng = 1\nEnd Sub\n", "lib.kxs");
    EXPECT_EQ(errorOf("Global g As Integer\nDeclare Sub Fine BasicLib \"lib\" ()", "g = 1: Fine"), "904\n");
}

TEST_F(OtherScripts, AreBoundAgainAfterAnUnloadAndShareGlobals) {
    build(
        "Global g(1) As Long\nDim calls As Long\nFunction Count() As Long\ncalls = calls + 1: g(1) = g(1) + 1\n"
        "Count = calls\nEnd Function\n",
        "lib.kxs");
    build("Global g(1) As Long\nDeclare Function Count BasicLib \"lib\" () As Long\n" +
          InMain("Note Count() & Count() & \"/\" & g(1)"));
    const HMOXMODULE module = load();
    EXPECT_EQ(call(module, "Main"), 0);
    EXPECT_EQ(MOXUNLOADBYNAME(instance(), "lib"), 0);
    build("Sub First\nEnd Sub\nFunction Count() As Long\nCount = 7\nEnd Function\n", "lib.kxs");
    EXPECT_EQ(call(module, "Main"), 0);
    EXPECT_EQ(trace, "12/2 77/2");

    EXPECT_EQ(MOXUNLOAD(instance(), module), 0);
    EXPECT_FALSE(isLoaded("lib"));
}

TEST_F(OtherScripts, TakeTextFromOutsideAsTheirOwnLiteralsAreSpelt) {
    // The comment gives each script its encoding. "café é€" has 7 characters, all in the code page, and 11 bytes in
    // UTF-8; "café é→" has a character that the code page lacks, which one replacement stands for in Windows-1252, and
    // U+FFFD once it is UTF-8 again. What a script's function gives back reaches its caller in the caller's encoding.
    struct Case {
        std::string_view mainEncoding, libraryEncoding, commandLine, trace;
    };
    for (const auto& [mainEncoding, libraryEncoding, commandLine, expected] : {
             Case{"\xE9", "é", "café é€", "7/7 11"},
             Case{"é", "\xE9", "café é€", "11/11 7"},
             Case{"é", "é", "café é€", "11/11 11"},
             Case{"\xE9", "é", "café é→", "7/7 11"},
             Case{"é", "\xE9", "café é→", "11/11 7"},
         }) {
        build("' " + std::string{libraryEncoding} +
                  "\nFunction Took() As String\nTook = Command$\nEnd Function\n"
                  "Sub Show\nNote CStr(Len(Command$))\nEnd Sub\n",
              "lib.kxs");
        build("' " + std::string{mainEncoding} + "\nDeclare Function Took BasicLib \"lib\" () As String\n" +
              InMain("Note Len(Command$) & \"/\" & Len(Took())"));
        trace.clear();
        EXPECT_EQ(MOXRUN(thread(), kModuleFile, std::string{commandLine}.c_str()), 0);
        // A host's call runs the code of the module that it calls.
        const HMOXMODULE library = load("lib.kxs");
        EXPECT_EQ(MOXSETCOMMANDLINE(thread(), std::string{commandLine}.c_str()), 0);
        EXPECT_EQ(call(library, "Show"), 0);
        EXPECT_EQ(MOXUNLOAD(instance(), library), 0);
        EXPECT_EQ(trace, expected) << mainEncoding << libraryEncoding << commandLine;
    }
}

TEST_F(OtherScripts, GiveBackTheirArgumentsInTheCallersEncodingWhenTheyFail) {
    // "café" is four bytes in Windows-1252 and five in UTF-8. A callee that fails after changing its argument, or
    // without touching it, still hands it back as the caller spells it, and the caller's handler sees the error.
    struct Case {
        std::string_view mainEncoding, libraryEncoding, trace;
    };
    for (const auto& [mainEncoding, libraryEncoding, expected] : {
             Case{"\xE9", "é", "5 233 77 4 233 11"},
             Case{"é", "\xE9", "6 195 77 5 195 11"},
             Case{"é", "é", "6 195 77 5 195 11"},
         }) {
        build("' " + std::string{libraryEncoding} +
                  "\nSub Changes(t As String)\nt = t & \"!\"\nError 77\nEnd Sub\n"
                  "Function Reads(t As String) As Integer\nReads = Len(t) \\ 0\nEnd Function\n",
              "lib.kxs");
        const std::string cafe = mainEncoding == "é" ? "caf\xC3\xA9" : "caf\xE9";
        build("' " + std::string{mainEncoding} +
              "\nDeclare Sub Changes BasicLib \"lib\" (t As String)\n"
              "Declare Function Reads BasicLib \"lib\" (t As String) As Integer\n" +
              InMain("Dim s As String, t As String, n As Integer\ns = \"" + cafe +
                     "\": t = s: n = 1\n"
                     "On Error Resume Next\nChanges s\nNote Len(s) & \" \" & Asc(Mid$(s, 4)) & \" \" & Err\n"
                     "n = Reads(t)\nNote Len(t) & \" \" & Asc(Mid$(t, 4)) & \" \" & Err\n"));
        trace.clear();
        EXPECT_EQ(MOXRUN(thread(), kModuleFile, ""), 0);
        EXPECT_EQ(trace, expected) << mainEncoding << libraryEncoding;
    }
}

TEST_F(OtherScripts, RunByNameGetACommandLineAndStartAfresh) {
    build(
        "Dim runs As Integer\n" + InMain("runs = runs + 1\nNote Command$ & runs\nIf Command$ = \"fail\" Then Error 77"),
        "tool.kxs");
    EXPECT_EQ(errorOf("", "tool \"a\": tool \"b\": tool \"fail\": Note \"[\" & Command$ & \"]\""), "77\n");
    EXPECT_EQ(trace, "a1 b1 fail1 []");
}

TEST_F(OtherScripts, RunByNameKeepTheirBreakpointsButNotTheirVariables) {
    build("Dim runs As Integer\n" + InMain("runs = runs + 1\nNote CStr(runs)"), "tool.kxs");
    kx::Instance& engine = *kx::Instance::fromHandle(instance());
    ModuleRecord& tool = *engine.state<ModuleTable>().find(load("tool.kxs"));
    const auto firstStatement = static_cast<uint16_t>(InstructionLength(tool.procedures[0].code, 0));
    ASSERT_TRUE(SetStatementBreakpoint(engine, tool, 0, firstStatement, true));
    const auto noteReport = [](int16_t reason) -> MOXSTATUS {
        Trace(std::to_string(reason));
        return 0;
    };
    MOXSETCALLBACK(instance(), noteReport, 0);
    EXPECT_EQ(errorOf("", "tool \"\": tool \"\""), "0\n");
    EXPECT_EQ(trace, "-1100 1 -1100 1");
}

}  // namespace
}  // namespace kx::test
