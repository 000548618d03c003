// The link between a host and an editor in a second process: windowless_editor, acting out a plan.
#include <kx/editor.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/support/client_fixture.h"
#include "tests/support/locations.h"
#include "tests/support/program.h"
#include "tests/support/virtual_display.h"

namespace kx::test {
namespace {

// The plans below refer to its line numbers: 3 and 4 are the statements of Inner, 9 to 13 those of
// Main. n goes from 1 to 3 and 5 through Inner and to 10 through Twice, hence the output " 10 ".
constexpr const char* kMain = R"(Declare Sub Twice BasicLib "lib" (n As Integer)
Sub Inner(n As Integer)
    n = n + 1
    n = n + 1
End Sub
Sub Main
    Dim n As Integer
    ' a comment
    n = 1
    Inner n
    Inner n
    Twice n
    Print n
End Sub
)";

constexpr const char* kLibrary = R"(Sub Twice(n As Integer)
    n = n * 2
End Sub
)";

// Each test hands the editor process a plan and afterwards compares the transcript it leaves with
// that plan. What follows "=>" is thus the expected answer, and any deviation shows as a
// difference between the two texts.
class LinkTest : public ClientTest {
protected:
    LinkTest() {
        setenv("KX_EDITOR", BuiltPath("tests/windowless_editor").c_str(), 1);
        folder.write("main.kxs", kMain);
        folder.write("lib.kxs", kLibrary);
        onMessage = [this](uint16_t code, intptr_t argument) { handle(code, argument); };
    }
    // The handler uses runs and hasClosed, which are destroyed before the base class is, so a late
    // message must no longer reach it.
    ~LinkTest() override { onMessage = nullptr; }

    // Does the host's share: it notes when the editor's window is gone and carries out the runs
    // that the editor asks for. A test that installs its own onMessage has to pass messages on to
    // this, or expectPlanCarriedOut would wait for ever.
    void handle(uint16_t code, intptr_t argument) {
        if (code == KXM_EDITORWINDOW) hasClosed = reinterpret_cast<KXEDITORBLOCK*>(argument)->window == 0;
        if (code != KXM_RUN) return;
        const auto& block = *reinterpret_cast<KXRUNBLOCK*>(argument);
        const int succeeded = KXRUN(client, block.path, block.arguments, 0, static_cast<uint16_t>(block.flags));
        // Success and error code are noted separately, as a run that was stopped still counts as
        // carried out: "ran -1005".
        runs += (succeeded ? "ran " : "failed ") + std::to_string(lastError().code) + '\n';
    }

    void startEditor(std::string plan, const char* file = nullptr) {
        folder.write("plan", plan_ = std::move(plan));
        // Emptied so that the transcript of an earlier plan cannot pass for this one.
        folder.write("transcript", "");
        hasClosed = false;
        ASSERT_EQ(KXEDIT(client, file), 0);
    }

    /// Serves the editor until its process has ended and been reaped.
    void expectPlanCarriedOut() {
        // WNOWAIT looks at the children without reaping them, which stays the library's task. The
        // call returns 0 while a child exists and fails once none is left, so the loop ends only
        // when the editor has closed and been reaped.
        siginfo_t child;
        while (!hasClosed || waitid(P_ALL, 0, &child, WEXITED | WNOHANG | WNOWAIT) == 0) KXDISPATCH(10);
        EXPECT_EQ(folder.read("transcript"), plan_);
    }

    void play(std::string plan) {
        startEditor(std::move(plan));
        expectPlanCarriedOut();
    }

    // The window handle stays 0 until the editor announces one, so the plan needs an "announce"
    // line or this does not return.
    void serveUntilAnnounced() {
        while (!KXGETEDITORHWND(client)) KXDISPATCH(-1);
    }

    bool hasClosed = false;
    std::string runs;

private:
    std::string plan_;
};

TEST_F(LinkTest, StepsIntoOverAndOutAcrossScripts) {
    play(R"(
run main.kxs 1 => 0
await => starting main.kxs
run main.kxs 1 => -1
answer
next => code 0 state 2 main:9
state 8
next => code 0 state 2 main:10
state 8
next => code 0 state 2 main:3
state 32
next => code 0 state 32 main:3
next => code 0 state 2 main:11
state 16
next => code 0 state 16 main:11
next => code 0 state 2 main:12
state 8
next => code 0 state 2 lib:2
source lib => lib.kxs
value 16 n => n=5
state 32
next => code 0 state 32 lib:2
next => code 0 state 2 main:13
state 1
next => code 0 state 1 main:13
next => finished
place => -1020
query => 4
)");
    EXPECT_EQ(printed + runs, " 10 \nran 0\n");
}

TEST_F(LinkTest, PausesAtBreakpointsAndStops) {
    play(R"(
list 1 => -1020
run main.kxs 0 => 0
await => starting main.kxs
compile main.kxs => ok
break 1 main.kxs 8 => -1102
break 1 main.kxs 4 => line 4
break 2 lib.kxs 2 => line 2
break 3 absent.kxs 2 => 53
answer
await => code -1100 state 2 main:4
value 16 n => n=2
answer
state 1
next => code -1100 state 1 main:4
await => code -1100 state 2 main:4
state 1
list 1 => -1020
answer
next => code -1100 state 1 main:4
next => code -1100 state 2 lib:2
state 4
next => code -1100 state 4 lib:2
next => finished
run main.kxs 0 => 0
next => starting main.kxs
next => finished
)");
    EXPECT_EQ(runs + printed, "ran -1005\nran 0\n 10 \n");
}

TEST_F(LinkTest, AHostThatStepsByItselfSeesEachPauseOnce) {
    folder.write("main.kxs", kMain);
    std::string seen;
    onStatement = [&](MOXSTATUS code) {
        HMOXTHREAD thread = nullptr;
        ThreadInfo info{};
        MOXGETCURRENTTHREAD(&thread);
        MOXGETTHREADINFO(thread, &info, sizeof info);
        seen += std::to_string(KXRUNSTATE(client, KXRS_QUERY)) + '@' + std::to_string(info.line) + ' ';
        // The text grows by 4, 5, 4 and 4 characters. After three pauses it has 13 and the
        // stepping goes on; after the fourth it has 17 and the run is stopped.
        KXRUNSTATE(client, seen.size() < 16 ? KXRS_STEPINTO : KXRS_STOPPED);
        return code;
    };
    EXPECT_TRUE(KXRUN(client, "main.kxs", nullptr, 0, KX_RUN_PAUSED));
    EXPECT_EQ(seen, "2@9 2@10 2@3 2@4 ");
    EXPECT_EQ(lastError().code, MOX_HALTED);
}

TEST_F(LinkTest, StopPausesForTheEditorAndEndsARunWithoutIt) {
    // The plan below counts these lines: the Stops are on 2, 7 and 9, and the Prints on 3, 8 and
    // 10.
    folder.write("stop.kxs",
                 "Sub Inner\nStop\nPrint 1\nEnd Sub\nSub Main\nInner\nStop\nPrint 2\nStop\nPrint 3\nEnd Sub\n");
    // Without an editor the host decides: passing the code on ends the run, 0 goes on.
    const std::pair<MOXSTATUS, std::string> answers[] = {{MOX_SUSPENDED, ""}, {0, " 1 \n 2 \n 3 \n"}};
    for (const auto& [answer, output] : answers) {
        MOXSTATUS heard = 0;
        onStatement = [&](MOXSTATUS code) {
            if (code != MOX_SUSPENDED) return code;
            heard = code;
            return answer;
        };
        EXPECT_EQ(run("stop.kxs"), output);
        EXPECT_EQ(heard, MOX_SUSPENDED);
        // Passing the code on makes it the run's error; answering 0 leaves none.
        EXPECT_EQ(lastError().code, answer);
    }
    // The handler from the loop refers to heard and answer of a pass that is over, so it has to be
    // replaced before the next run.
    onStatement = [](MOXSTATUS code) { return code; };
    printed.clear();
    // A step out of a Stop ends on the Stop of line 7, and a breakpoint is on that of line 9: neither pauses twice.
    play(R"(
run stop.kxs 0 => 0
await => starting stop.kxs
break 1 stop.kxs 9 => line 9
answer
next => code 0 state 2 stop:2
state 32
next => code 0 state 32 stop:2
next => code 0 state 2 stop:7
state 16
next => code 0 state 16 stop:7
next => code 0 state 2 stop:8
state 1
next => code 0 state 1 stop:8
next => code -1100 state 2 stop:9
state 1
next => code -1100 state 1 stop:9
next => finished
)");
    EXPECT_EQ(printed + runs, " 1 \n 2 \n 3 \nran 0\n");
}

TEST_F(LinkTest, ShowsVariablesByPath) {
    folder.write("data.kxs", R"(Type Point
    x As Integer
    label As String * 2
End Type
Type Segment
    size As Double
    tip As Point
End Type
Global whole As Segment
Dim grid(1 To 2, -1 To 1) As Long
Const Unseen = 1
Function Look(copy As Single, points() As Point, anything) As String
    Static calls As Integer
    Dim money As Currency, text As String, later() As String
    calls = 3: money = 1.25: text = Space$(6000): Look = "seen"
    ReDim later(2 To 3)
    later(3) = "x"
    Print
End Function
Sub Main
    Dim points(1) As Point
    points(1).x = 7: grid(2, 0) = 70000: whole.tip.label = "ab": whole.size = .5
    Print Look(1.5, points(), 12)
End Sub
)");
    play(R"(
run data.kxs 0 => 0
await => starting data.kxs
break 1 data.kxs 16 => line 16
answer
next => code -1100 state 2 data:16
list 21 => Look copy points(0..1)#2 anything calls money text later grid(1..2)(-1..1)#6
value 16 Look => Look='seen'
value 16 copy => copy=1.5
value 16 anything => anything='12'
children 16 points => #2 #2
value 16 points 1 0 => x=7
value 1 calls => calls=3
value 1 money => money='1.25'
value 1 text => text=5000 of 6000
value 4 grid 3 => =70000
value 4 grid 6 => -1045
value 1 grid => -1045
children 8 whole => size tip#2
value 8 whole 0 => size=0.5
value 8 whole 1 1 => label='ab'
children 8 whole 2 => -1045
value 1 later 1 => -1045
state 8
next => code 0 state 2 data:17
state 8
next => code 0 state 2 data:18
value 1 later => later(2..3)#2
value 1 later 1 => ='x'
state 4
next => code -1005 state 4 data:18
next => finished
)");
}

// A value's text and a variable's name reach the editor as UTF-8, read as the paused script reads its own bytes:
// in Windows-1252 every byte is a character, even where the bytes would form UTF-8, and in UTF-8 each well-formed
// sequence is itself and each stray byte its character of the code page.
TEST_F(LinkTest, SendsValuesAndNamesAsUtf8ReadInThePausedScriptsEncoding) {
    struct Case {
        // Also the file's name without its extension, and the name that the pauses report.
        const char* module;
        const char* source;  // A comment of its own makes the file's encoding plain.
        const char* plan;
    };
    // In the code page, the bytes C3 A9 are two characters, which take two bytes each in UTF-8.
    // The long text has 6002 bytes: the 5000 kept are sent as 10000, and the 1002 cut off count as
    // they are, giving 11002. In the UTF-8 script, the stray bytes 233 and 128 become é and the
    // euro sign.
    const Case cases[] = {
        {"codepage",
         "' caf\xE9\nDim s As String, v As Variant, f As String * 3, \xC3\x9F As String\nSub Main\n"
         "    s = \"\xC3\xA9\": v = \"\xE9\x80\": f = \"\xC3\xA9\": \xC3\x9F = \"\xC3\xA9\" & String$(6000, \"\xE9\")\n"
         "    Print\nEnd Sub\n",
         "value 4 s => s='\xC3\x83\xC2\xA9'\nvalue 4 v => v='\xC3\xA9\xE2\x82\xAC'\n"
         "value 4 f => f='\xC3\x83\xC2\xA9 '\nlist 4 => s v f \xC3\x83\xC5\xB8\n"
         "value 4 \xC3\x83\xC5\xB8 => \xC3\x83\xC5\xB8=10000 of 11002\n"},
        {"utf8",
         "' caf\xC3\xA9\nDim s As String, v As Variant, f As String * 4\nSub Main\n"
         "    s = \"\xC3\xA9\xE2\x82\xAC\" & Chr$(233): v = s: f = Chr$(128) & \"\xE2\x82\xAC\"\n"
         "    Print\nEnd Sub\n",
         "value 4 s => s='\xC3\xA9\xE2\x82\xAC\xC3\xA9'\nvalue 4 v => v='\xC3\xA9\xE2\x82\xAC\xC3\xA9'\n"
         "value 4 f => f='\xE2\x82\xAC\xE2\x82\xAC'\n"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.module);
        const std::string file = std::string{each.module} + ".kxs";
        folder.write(file, each.source);
        play("\nrun " + file + " 0 => 0\nawait => starting " + file + "\nbreak 1 " + file +
             " 5 => line 5\nanswer\nnext => code -1100 state 2 " + each.module + ":5\n" + each.plan +
             "state 1\nnext => code -1100 state 1 " + each.module + ":5\nnext => finished\n");
    }
}

// A long text is cut at a whole character of its script's encoding, a few bytes short of the limit where a character
// of UTF-8 would straddle it; in Windows-1252, where each byte is a character, at the limit itself. What is kept is
// then sent as UTF-8, and the whole length counts it so, and the bytes cut off as they were.
class LongTextTest : public LinkTest {
protected:
    /// Pauses a script that holds texts of each of `characters`, after none to three letters, and looks at them.
    /// Each of `characters` takes as many bytes in UTF-8 as the same place of `shownWidths` says.
    void expectCutsOf(const std::string& module, const std::vector<std::string>& characters,
                      const std::vector<int>& shownWidths) {
        constexpr int kRepeats = 5200;  // Beyond the limit, in characters of one byte too.
        const std::string file = module + ".kxs";
        std::string source =
            "Dim texts(15) As String\nSub Main\n    Dim chars(3) As String, i As Integer, k As Integer\n";
        for (size_t c = 0; c < characters.size(); ++c)
            source += "    chars(" + std::to_string(c) + ") = \"" + characters[c] + "\"\n";
        source += "    For i = 0 To 15\n        texts(i) = String$(i Mod 4, \"a\")\n        For k = 1 To " +
                  std::to_string(kRepeats) +
                  "\n            texts(i) = texts(i) & chars(i \\ 4)\n        Next\n    Next\n    Print\nEnd Sub\n";
        folder.write(file, source);

        std::string plan = "\nrun " + file + " 0 => 0\nawait => starting " + file + "\nbreak 1 " + file +
                           " 14 => line 14\nanswer\nnext => code -1100 state 2 " + module + ":14\n";
        for (int i = 0; i < 16; ++i) {
            const int pad = i % 4;
            const int width = static_cast<int>(characters[i / 4].size());
            // With a limit of 5000, one letter and the three-byte euro sign, 4999 / 3 keeps 1666
            // characters. That sends 1 + 1666 * 3 = 4999 bytes, and the remaining 3534 characters
            // bring the whole to 15601. In the code page the same sign is one byte, so 4999 are
            // kept and 1 + 4999 * 3 = 14998 bytes are sent.
            const int kept = (KX_LONGEST_VALUE_TEXT - pad) / width;
            const int sent = pad + kept * shownWidths[i / 4];
            plan += "value 4 texts " + std::to_string(i) + " => =" + std::to_string(sent) + " of " +
                    std::to_string(sent + (kRepeats - kept) * width) + "\n";
        }
        play(plan + "state 1\nnext => code -1100 state 1 " + module + ":14\nnext => finished\n");
    }
};

TEST_F(LongTextTest, InUtf8AreCutBeforeACharacterThatDoesNotFitWhole) {
    expectCutsOf("utf8", {"A", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}, {1, 2, 3, 4});
}

TEST_F(LongTextTest, InTheCodePageAreCutAtTheLimit) {
    // The bytes E9 and FF become characters of two bytes in UTF-8, and 80, the euro sign, becomes
    // one of three.
    expectCutsOf("codepage", {"A", "\xE9", "\x80", "\xFF"}, {1, 2, 3, 2});
}

TEST_F(LinkTest, ReportsFailedAndRefusedRuns) {
    folder.write("bad.kxs", "Sub Main\nPrint Command$\nError 11\nEnd Sub\n");
    play(
        "run bad.kxs 0 => 0\nawait => starting bad.kxs\nanswer -1\n"
        "run bad.kxs 0 => 0\nnext => starting bad.kxs\nawait => failed 11@3\ncheck 0 Beep => ok\nanswer\nrun " +
        std::string(300, 'x') + " 0 => -1\n");
    EXPECT_EQ(runs + printed, "failed -1\nfailed 11\nargs\n");
}

TEST_F(LinkTest, TheEditorKeepsTheHostsErrorRecordAndModules) {
    folder.write("bad.kxs", "Sub Main\nError 11\nEnd Sub\n");
    // Fills in the product name that the plan's "host" line expects, then passes the message on so
    // that the editor's run is still carried out.
    onMessage = [&](uint16_t code, intptr_t argument) {
        if (code == KXM_GETCLIENTNAME) strcpy(reinterpret_cast<KXCLIENTNAMEBLOCK*>(argument)->product, "Maker");
        handle(code, argument);
    };
    // A failed check leaves an error that "reset" takes back to 0@0. The second "unload" fails
    // because the first has already removed the module. The line "reported" is what the check
    // after the plan looks for in the host's own error record.
    play("host => Maker " + std::to_string(window) + R"(
raise
check 0 Goto => -2292@2
reset => 0
error => 0@0
run bad.kxs 0 => 0
await => starting bad.kxs
break 1 lib.kxs 2 => line 2
unload lib => 0
unload lib => -1016
answer
await => failed 11@2
reported
answer
)");
    EXPECT_TRUE(lastError().reported);
}

TEST_F(LinkTest, StepsFollowAScriptThatRunsAnother) {
    folder.write("outer.kxs",
                 "Sub Main\nqzRunScript \"inner.kxs\", \"\"\nqzRunScript \"inner.kxs\", \"\"\nPrint 2\nEnd Sub\n");
    folder.write("inner.kxs", "Sub Main\nPrint 1\nEnd Sub\n");
    play(R"(
current => -1020
run outer.kxs 1 => 0
next => starting outer.kxs
next => code 0 state 2 outer:2
state 16
next => code 0 state 16 outer:2
next => code 0 state 2 outer:3
current => outer:3
state 8
next => code 0 state 2 outer:4
current => outer:4
state 1
next => code 0 state 1 outer:4
next => finished
)");
    EXPECT_EQ(printed + runs, " 1 \n 1 \n 2 \nran 0\n");
}

TEST_F(LinkTest, AHostsOwnPumpNeedNotServeTheLink) {
    // Static because the pump is passed as a plain function pointer and its lambda cannot capture;
    // reset below in case the test runs more than once in a process.
    static int turns;
    turns = 0;
    ASSERT_EQ(KXTERMINATE(client, 0), 0);
    const auto statement = [](HKXCLIENT, intptr_t, MOXSTATUS code) { return code; };
    // Counts its calls and does nothing else. The question below is answered all the same, so the
    // library serves the link itself while it waits.
    const auto pump = [](HKXCLIENT, intptr_t) -> int16_t { return ++turns, 0; };
    ASSERT_EQ(KXINITIATE(window, 0, statement, nullptr, pump, &client), 0);
    startEditor("await => request 5\nalive => 1\nanswer 0\n");
    EXPECT_EQ(KXOKAYTOTERMINATE(client, 0), 0);
    EXPECT_GT(turns, 0);
    expectPlanCarriedOut();
}

TEST_F(LinkTest, CompilesAndAsksInTheHost) {
    const MOXTYPE sub[] = {MOX_TYPE_NO_VALUE};
    // Known to this client alone, so "check" can accept the name only if the text is compiled in
    // the host.
    KXREGISTERPROC(client, 0, "Hosted", 0, sub, "host", 1);
    // Changes what the host reports as its settings. Another test below shows them untouched as
    // Sans9 and 640, which here become Sans11 and 1280.
    onMessage = [&](uint16_t code, intptr_t argument) {
        if (code == KXM_GETFONT) reinterpret_cast<KXFONT*>(argument)->points += 2;
        if (code == KXM_GETPLACEMENT) reinterpret_cast<KXPLACEMENT*>(argument)->width *= 2;
        if (code == KXM_GETHELPFILE || code == KXM_GETINIFILE)
            strcat(reinterpret_cast<KXPATHBLOCK*>(argument)->path, ".own");
        handle(code, argument);
    };
    // The second text is several times what the socket holds. The settings' name would not fit its buffer.
    play(R"(
check 0 Hosted => ok
check 5000 Hosted 1 => -2330@5002
settings => Test host|Binary Generic Client 0x040A|kx.hlp.own|kx.ini|.|Sans11|1280
alive => 1
)");
}

TEST_F(LinkTest, PauseStopsAnEndlessLoopAndThenCostsNoProcessorTime) {
    folder.write("loop.kxs", "Sub Main\nDo: Loop\nEnd Sub\n");
    // "announce 7" comes after the pause, so the host's handler begins to count only once the
    // script is standing still.
    startEditor(
        "next => starting loop.kxs\nquery => 1\nstate 2\nnext => code 0 state 2 loop:2\nannounce 7\n"
        "next => code -1005 state 4 loop:2\nnext => finished\n");
    // A loop that spun would call us many thousand times a second.
    using Clock = std::chrono::steady_clock;
    Clock::time_point start;
    int turns = 0;
    onStatement = [&](MOXSTATUS code) {
        // The window is tested first, so turns before the announcement are neither counted nor
        // timed.
        if (KXGETEDITORHWND(client) && turns++ == 0) start = Clock::now();
        // Twenty turns must take more than 100 ms, which shows that the paused script waits
        // between calls. The stop then ends the run, and the editor hears of it as code -1005.
        if (turns == 20) {
            EXPECT_GT(Clock::now() - start, std::chrono::milliseconds{100});
            KXRUNSTATE(client, KXRS_STOPPED);
        }
        return code;
    };
    EXPECT_EQ(run("loop.kxs"), "");
    EXPECT_EQ(lastError().code, MOX_HALTED);
    expectPlanCarriedOut();
}

TEST_F(LinkTest, PauseAndStopReachAnEndlessDialogFunction) {
    // Has to exist before kxhost starts, since the script opens a dialog, and lasts until the end
    // of the test.
    const VirtualDisplay display;
    folder.write("form.kxs", R"(Function Events(control As String, action As Integer, value As Long) As Integer
    Do: Loop
End Function
Sub Main
    Begin Dialog Form 100, 60, .Events
        OKButton 10, 10, 40, 14
    End Dialog
    Dim values As Form
    Dialog values
End Sub
)");
    // The breakpoint is cleared before the script goes on, so the second pause at form:2 comes
    // from state 2 alone and shows that a request gets through to the loop inside the dialog's
    // function.
    const std::string plan = R"(announce 7
run form.kxs 0 => 0
await => starting form.kxs
break 1 form.kxs 2 => line 2
answer
next => code -1100 state 2 form:2
value 16 action => action=1
clear 1 => 0
state 1
next => code -1100 state 1 form:2
current => form:2
state 2
next => code 0 state 2 form:2
stop
next => code -1005 state 4 form:2
next => finished
)";
    // Written directly because kxhost, and not this fixture's client, starts the editor.
    folder.write("plan", plan);
    EXPECT_EQ(RunProgram({BuiltPath("bin/kxhost"), "edit"}).status, 0);
    EXPECT_EQ(folder.read("transcript"), plan);
}

TEST_F(LinkTest, TheHostControlsTheEditor) {
    char path[KX_PATH_SIZE];
    uint8_t modified = 0;
    EXPECT_EQ(KXQUERYEDITFILE(client, path, sizeof path, &modified), KX_NO_EDITOR);
    // The file name contains spaces and parts that look like options; the plan's first line checks
    // that it arrives whole, as one name.
    startEditor(R"(
file => a b -fc -!9.kxs
next => edit other.kxs
modal 1
announce 7
next => request 10
next => request 5
modal 0
await => request 5
answer 1
await => request 6
announce 0
)",
                "a b -fc -!9.kxs");
    EXPECT_EQ(KXEDIT(client, "other.kxs"), 0) << "an editor that is still starting counts as present";
    serveUntilAnnounced();
    // Five bytes cannot hold the path, so the call fails; with the full buffer it succeeds.
    EXPECT_EQ(KXQUERYEDITFILE(client, path, 5, &modified), 64);
    EXPECT_EQ(KXQUERYEDITFILE(client, path, sizeof path, &modified), 0);
    EXPECT_EQ(path, folder.path("other.kxs"));
    EXPECT_EQ(modified, 1);
    // While the editor is in its modal state, the question is answered with 0. The same call
    // further down gives 1, once the dialog has closed and the plan answers 1.
    EXPECT_EQ(KXOKAYTOTERMINATE(client, 0), 0);
    EXPECT_EQ(KXOKAYTOTERMINATE(client, 1), 0);
    KXQUERYEDITFILE(client, path, sizeof path, &modified);  // By its answer, the dialog has closed.
    EXPECT_EQ(KXOKAYTOTERMINATE(client, 0), 1);
    KXSHUTDOWNEDITOR(client);
    // Must hold as soon as the shutdown returns, without any further dispatching.
    EXPECT_TRUE(hasClosed);
    EXPECT_EQ(KXGETEDITORHWND(client), 0u);
    expectPlanCarriedOut();

    setenv("KX_EDITOR", folder.path("absent").c_str(), 1);
    // The codes are above 32767, so the result is compared as an unsigned number. First the
    // program does not exist; then the name is that of a script, which cannot be started.
    EXPECT_EQ(static_cast<uint16_t>(KXEDIT(client, nullptr)), 45529);
    setenv("KX_EDITOR", folder.path("main.kxs").c_str(), 1);
    EXPECT_EQ(static_cast<uint16_t>(KXEDIT(client, nullptr)), 45528);
}

TEST_F(LinkTest, AHostMayAskTheEditorFromInsideItsCall) {
    char path[KX_PATH_SIZE] = "";
    onMessage = [&](uint16_t code, intptr_t argument) {
        handle(code, argument);
        // This message arrives while the editor waits for its settings, so the calls below go back
        // to an editor that is itself inside a call. All of them must work except ending the
        // client, which is refused at this point.
        if (code != KXM_GETFONT) return;
        uint8_t modified;
        EXPECT_EQ(KXQUERYEDITFILE(client, path, sizeof path, &modified), 0);
        EXPECT_EQ(KXOKAYTOTERMINATE(client, 1), 0);
        EXPECT_EQ(KXEDIT(client, "lib.kxs"), 0);
        EXPECT_EQ(KXTERMINATE(client, 0), -1104);
    };
    startEditor("settings => Test host|Binary Generic Client 0x040A|kx.hlp|kx.ini|.|Sans9|640\nnext => edit lib.kxs\n",
                "main.kxs");
    expectPlanCarriedOut();
    EXPECT_EQ(path, folder.path("main.kxs"));
}

TEST_F(LinkTest, ARunGoesOnWhateverBecomesOfTheEditor) {
    // Each ending is tried after one step, after two and so on, so the editor is lost at every
    // stage of a run, from the request to a pause on a breakpoint.
    const std::vector<std::string> steps = {"run main.kxs 1 => 0",
                                            "await => starting main.kxs",
                                            "break 1 main.kxs 4 => line 4",
                                            "answer",
                                            "await => code 0 state 2 main:9",
                                            "answer",
                                            "state 32",
                                            "next => code 0 state 32 main:9",
                                            "next => code -1100 state 2 main:4"};
    const std::string lost = "\nawait => request 11\nalive => 0\nquery => 4\ncheck 0 Beep => -20003@0\n";
    const std::string endings[] = {
        "die\n",
        "announce 0\n",
        "send 05 00 00\n",                                     // half a frame
        "send 00 00 00 00 01 00 00 00 09 00 00 00" + lost,     // no such kind
        "send ff ff ff 7f 01 00 00 00 01 00 00 00" + lost,     // too long
        "send 00 00 00 00 01 00 00 00 01 00 ff 00" + lost,     // no such call
        "send 01 00 00 00 01 00 00 00 01 00 00 00 78" + lost,  // arguments cut short
    };
    for (const std::string& ending : endings) {
        std::string plan;
        // Three endings are tried after all nine steps and the four with the longer tail after the
        // two "await" steps, which makes 3 * 9 + 4 * 2 = 35 editors.
        for (const std::string& step : steps) {
            plan += step + '\n';
            // After any other step a request may still be on its way, and would come before the loss.
            if (ending.ends_with(lost) && !step.starts_with("await")) continue;
            SCOPED_TRACE(plan + ending);
            printed = runs = "";
            // runs gets its line when the script has ended, so the loop below waits for the run
            // itself, which may outlast the editor.
            startEditor(plan + ending);
            while (runs.empty()) KXDISPATCH(-1);
            expectPlanCarriedOut();
            // The result is the same wherever the editor was lost: a script paused at that moment
            // goes on to its end, without stopping again at its breakpoint.
            EXPECT_EQ(printed + runs, " 10 \nran 0\n");
        }
    }
}

TEST_F(LinkTest, ABreakpointThatIsReachedAsTheEditorDiesDoesNotPause) {
    onStatement = [&](MOXSTATUS code) {
        KXSHUTDOWNEDITOR(client);
        return code;
    };
    play(
        "run main.kxs 0 => 0\nawait => starting main.kxs\nbreak 1 main.kxs 9 => line 9\nanswer\n"
        "await => request 6\ndie\n");
    EXPECT_EQ(printed + runs, " 10 \nran 0\n");
}

TEST_F(LinkTest, ACallWaitsForTheHostsOwnCompile) {
    bool hasAsked = false;
    onMessage = [&](uint16_t code, intptr_t argument) {
        handle(code, argument);
        // The message may come more than once; exchange sets the flag and lets the first one alone
        // ask the editor.
        if (code != KXM_GETCLIENTNAME || std::exchange(hasAsked, true)) return;
        // The editor takes requests only inside its call, so that has arrived before this answer.
        char path[KX_PATH_SIZE];
        uint8_t modified;
        EXPECT_EQ(KXQUERYEDITFILE(client, path, sizeof path, &modified), 0);
    };
    startEditor("check 0 Beep => ok\n");
    // The editor's check arrives while this compile is under way and must be held back until it is
    // done. Both have to succeed.
    EXPECT_TRUE(KXCOMPILE(client, "lib.kxs", KX_COMPILE_CONVERT));
    EXPECT_TRUE(hasAsked);
    expectPlanCarriedOut();
}

TEST_F(LinkTest, AQuestionEndsWithTheEditor) {
    startEditor("await => request 5\ndie\n");
    // With the editor dead, nothing stands in the way of ending, so the answer is 1. A request to
    // edit, in contrast, reports that there is no editor.
    EXPECT_EQ(KXOKAYTOTERMINATE(client, 0), 1);
    expectPlanCarriedOut();
    startEditor("await => edit lib.kxs\ndie\n");
    EXPECT_EQ(KXEDIT(client, "lib.kxs"), KX_NO_EDITOR);
    expectPlanCarriedOut();
}

TEST_F(LinkTest, TheHostMayEndItsClientOnHearingThatTheEditorHasClosed) {
    onMessage = [&](uint16_t code, intptr_t argument) {
        handle(code, argument);
        // handle has to run first, as it sets hasClosed from the same message.
        if (!hasClosed || code != KXM_EDITORWINDOW) return;
        EXPECT_EQ(KXTERMINATE(client, 0), 0);
        // Stores a new client in place of the one just ended, so that client names a live one
        // again while KXSHUTDOWNEDITOR is still returning through this handler.
        KXINITIATE(
            window, 0, [](HKXCLIENT, intptr_t, MOXSTATUS status) { return status; }, nullptr, nullptr, &client);
    };
    startEditor("await => request 6\nannounce 0\n");
    KXSHUTDOWNEDITOR(client);
    EXPECT_TRUE(hasClosed);
}

TEST_F(LinkTest, TheEditorIsReapedOnceItEndsThoughTheLibraryIsNotCalledAgain) {
    constexpr const char* kPlan = "announce 7\nawait => request 6\nannounce 0\n";
    startEditor(kPlan);
    serveUntilAnnounced();
    const std::vector<pid_t> editor = ChildProcesses();
    ASSERT_EQ(editor.size(), 1u);
    restartAs("");
    // As a host's own loop would: the descriptor alone says when there is work.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{20};
    while (IsUnreaped(editor[0]) && std::chrono::steady_clock::now() < deadline) {
        // The library is called only when its descriptor is readable, so it must become readable
        // when the editor ends. expectPlanCarriedOut would hide a missing signal, because it
        // dispatches without asking.
        pollfd readable{KXDESCRIPTOR(), POLLIN, 0};
        if (poll(&readable, 1, 1000) > 0) KXDISPATCH(0);
    }
    EXPECT_FALSE(IsUnreaped(editor[0]));
    EXPECT_EQ(folder.read("transcript"), kPlan);
}

TEST_F(LinkTest, KxhostServesTheEditorUntilItCloses) {
    folder.write("loop.kxs", "Sub Main\nDo: Loop\nEnd Sub\n");
    // Stopping the inner loop has to end the outer script too, or its Print would show up in the
    // output compared below.
    folder.write("outer.kxs", "Sub Main\nqzRunScript \"loop.kxs\", \"\"\nPrint \"not reached\"\nEnd Sub\n");
    const std::string plan = R"(announce 7
file => main.kxs
run loop.kxs 0 => 0
next => starting loop.kxs
stop
next => finished
run outer.kxs 0 => 0
next => starting outer.kxs
reach loop:2
stop
next => finished
run main.kxs 0 => 0
next => starting main.kxs
next => finished
)";
    folder.write("plan", plan);
    const ProgramResult result = RunProgram({BuiltPath("bin/kxhost"), "edit", "main.kxs"});
    EXPECT_EQ(folder.read("transcript"), plan);
    // Neither of the two stopped runs may leave any output or error text; the 10 comes from
    // main.kxs.
    EXPECT_EQ(result.output + result.errors, " 10 \n");
    EXPECT_EQ(result.status, 0);

    // An editor that dies without closing shows in the exit status of kxhost.
    folder.write("plan", "die\n");
    EXPECT_EQ(RunProgram({BuiltPath("bin/kxhost"), "edit"}).status, 2);
}

TEST(EditorEnd, NonsenseFromTheHostOnlyClosesTheLink) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes inside each text; as plain C strings, the first three
    // would be empty.
    const std::string nonsense[] = {
        "\0\0\0\0\1\0\0\0\7\0\1\0"s,   // no such kind
        "\0\0\0\0\1\0\0\0\1\0\1\0"s,   // a request without its fields
        "\0\0\0\0\7\0\0\0\3\0\0\0"s,   // the reply to another call
        "\1\0\0\0\1\0\0\0\3\0\0\0x"s,  // a reply that is too short
    };
    for (const std::string& bytes : nonsense) {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        std::vector<int> requests;
        // The callback gets the vector through its data argument, since it cannot capture it.
        const auto note = [](HKXCLIENT, intptr_t data, EditorRequestFrame* frame) {
            reinterpret_cast<std::vector<int>*>(data)->push_back(frame->request);
        };
        HKXCLIENT client;
        ASSERT_EQ(_KXCONNECT(ends[0], note, reinterpret_cast<intptr_t>(&requests), &client), 0);
        ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), std::ssize(bytes));
        // A malformed request is looked at when requests are dispatched, so this case needs a
        // dispatch before the call below can find the link closed. In the other cases that call
        // itself meets the bytes.
        if (&bytes == &nonsense[1]) _KXDISPATCHREQUESTS(client);
        KXTHREADID thread;
        EXPECT_EQ(_KXGETCURRENTTHREAD(client, &thread), KX_NO_CLIENT);
        _KXDISPATCHREQUESTS(client);
        // The second dispatch shows that the loss of the host is reported once and not repeated.
        _KXDISPATCHREQUESTS(client);
        EXPECT_EQ(requests, std::vector<int>{KXE_HOSTGONE});
        _KXDISCONNECT(client);
        // Only the test's end is closed here; the other was handed to _KXCONNECT.
        close(ends[1]);
    }
}

TEST(EntryTable, AHostInCUsesEveryEntry) {
    const ScratchFolder folder;
    ASSERT_EQ(symlink(BuiltPath("tests/table_routines.so").c_str(), "r.so"), 0);
    // The checks are made inside table_host; this test sees its error output and its exit status.
    const ProgramResult result = RunProgram({BuiltPath("tests/table_host"), BuiltPath("lib/libKX220E.so")});
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace kx::test
