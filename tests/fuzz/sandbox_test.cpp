// What a fuzzed script cannot do. Should the sandbox ever fail, these scripts still do no harm.
#include "tests/fuzz/targets/sandbox.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/values/errors.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scratch_folder.h"

namespace kx::fuzz {
namespace {

/// Nothing if the script does not compile.
std::optional<Error> Outcome(const std::string& statements, const std::string& declarations = "") {
    SandboxedEngine engine;
    // A refusal by the compiler gives nullopt and one during the run gives an error code, so the
    // tests can tell at which stage a script was stopped.
    if (!engine.compile(declarations + "\nSub Main\n" + statements + "\nEnd Sub\n")) return std::nullopt;
    return ToError(engine.run());
}

TEST(Sandbox, RunsWhatOnlyComputesUntilTheBudgetIsSpent) {
    EXPECT_EQ(Outcome("Print Format(Now, \"yyyy\"), Left$(\"ab\", 1)"), Error::None);
    // Input itself is let through: the error expected here comes from the statement after it, not
    // from the sandbox.
    EXPECT_EQ(Outcome("Input \"5,\", n%\nError n%"), Error::InvalidProcedureCall);
    // The loop has no exit and the script resumes after errors, so the test ends only if Halted
    // cannot be caught by On Error.
    EXPECT_EQ(Outcome("On Error Resume Next\nDo\nLoop"), Error::Halted);
}

TEST(Sandbox, RefusesFilesProgramsTheClockAndTheDesktop) {
    const test::ScratchFolder folder;
    folder.write("kept", "text");
    // Each statement gets an engine of its own, so one refusal cannot hide the next.
    // PermissionDenied is expected even where the argument is useless, as in "no date"; a
    // complaint about the argument would fail the test.
    for (const char* statement : {"Open \"made\" For Output As 1",
                                  "Open \"kept\" For Input As 1",
                                  "Kill \"kept\"",
                                  "Name \"kept\" As \"made\"",
                                  "FileCopy \"kept\", \"made\"",
                                  "SetAttr \"kept\", 1",
                                  "MkDir \"made\"",
                                  "RmDir \"made\"",
                                  "ChDir \".\"",
                                  "ChDrive \"C\"",
                                  "x = Dir(\"*\")",
                                  "x = FileLen(\"kept\")",
                                  "x = Shell(\"touch made\")",
                                  "x = Environ(1)",
                                  "Date = \"no date\"",
                                  "Date$ = \"no date\"",
                                  "Time = \"no time\"",
                                  "Time$ = \"no time\"",
                                  "MsgBox 1",
                                  "x = InputBox(1)",
                                  "x = PasswordBox(1)",
                                  "SendKeys \"\"",
                                  "AppActivate \"no window\"",
                                  "Beep",
                                  "DoEvents",
                                  "Begin Dialog D 9, 9\nOKButton 1, 1, 5, 5\nEnd Dialog\nDim box As D\nDialog box"}) {
        EXPECT_EQ(Outcome(statement), Error::PermissionDenied) << statement;
    }
    // The error code alone would not show a statement that did its work and then reported a
    // refusal, so the folder is checked too.
    EXPECT_EQ(folder.read("kept"), "text");
    EXPECT_FALSE(folder.has("made"));

    // No engine is needed for the clock to read zero, but the sandbox must be a named object to
    // live until the next line has read it.
    const Sandbox sandbox;
    EXPECT_EQ(platform::CurrentClock().microseconds(), 0);
}

TEST(Sandbox, LoadsNoLibraryAndNoFileOfTheMachine) {
    // The script compiles and fails only when it calls F. The alias names a harmless function, in
    // case the library were loaded after all.
    for (const std::string library : {"libc.so.6", "KX220E.DLL"}) {
        EXPECT_EQ(Outcome("x = F()", "Declare Function F Lib \"" + library + "\" Alias \"getpid\" () As Long"),
                  Error::DllLoadFailed);
    }
    const test::ScratchFolder folder;
    // The included file exists and is empty, so nothing in it could stop the compiler: nullopt
    // means that the include itself was refused.
    EXPECT_EQ(Outcome("", "'$Include \"" + folder.write("empty.inc", "") + "\""), std::nullopt);
}

using OutsideTheSandbox = test::EngineTest;

TEST_F(OutsideTheSandbox, AloneAreAutomationDdeSqlClipboardAndCallbacksKnown) {
    for (const char* statement :
         {"Set x = CreateObject(\"No.Server\")", "Set x = GetObject(\"none\")", "x = DDEInitiate(\"none\", \"none\")",
          "x = SQLOpen(\"DSN=none\")", "x = Clipboard.GetFormat(1)", "Dim c As CallBack"}) {
        const std::string source = InMain(std::string{"Dim x\n"} + statement);
        // The ordinary engine has to accept the statement first. Otherwise a slip in its syntax
        // would make the sandboxed engine refuse it too, and the next check would pass for the
        // wrong reason.
        EXPECT_EQ(compile(source, "-X").summary(), "") << statement;
        EXPECT_FALSE(SandboxedEngine{}.compile(source, "-X")) << statement;
    }
}

}  // namespace
}  // namespace kx::fuzz
