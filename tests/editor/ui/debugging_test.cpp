/*
 * Runs scripts under the editor's debugger and checks where they pause, which lines are marked,
 * what the variables panel lists and what the host reports. In most tests the editor lives in the
 * test itself and the host answers through its output, so each step waits with awaitPause or
 * awaitOutput before the next command, which may be disabled until then. The last two tests
 * instead start the built programs on a virtual display and reach them by keys, window titles and
 * signals. Breakpoints, marks and pauses count lines from 1, with 0 for none, while text positions
 * and GetBreakpointFlag count from 0.
 */
#include <QtTest/qtest_widgets.h>
#include <QtTest/qtestkeyboard.h>
#include <signal.h>
#include <QStatusBar>
#include <QTreeView>

#include "editor/ui/debugger.h"
#include "editor/ui/watch_window.h"
#include "tests/editor/ui/editor_fixture.h"
#include "tests/support/locations.h"

namespace kx::editor {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsSupersetOf;
using testing::Not;

// The output comes before the loop, so a test that has seen "looping" knows that the script is
// running and will not end by itself.
constexpr std::string_view kEndless = "Sub Main\nPrint \"looping\"\nDo\nLoop\nEnd Sub";
constexpr std::string_view kCaller = R"(Declare Sub Greet BasicLib "lib" ()
Sub Main
Greet
Greet
Print Command$
End Sub)";

TEST_F(EditorTest, CheckSyntaxKnowsTheHostsProceduresAndMarksAnError) {
    EXPECT_FALSE(isEnabled(Command::CheckSyntax) || isEnabled(Command::Start) || isEnabled(Command::Save));
    edit().replaceSelection("Sub Main\nPrint Twice(2)\nEnd Sub");
    expectMessage("The syntax check is complete.");
    choose(Command::CheckSyntax);

    // Column 7 of the second line is the w of Twice. Without it the call names Tice, which nobody
    // provides.
    edit().LEM_SETSEL({{1, 7}, {1, 8}});
    choose(Command::Delete);
    expectMessage("Tice");
    choose(Command::CheckSyntax);
    EXPECT_EQ(lineWith(LineMark::Error), 2);
    edit().pressKey(Key::Down);
    EXPECT_EQ(lineWith(LineMark::Error), 0);
}

TEST_F(EditorTest, StartSavesCompilesPausesAndStepsAcrossScripts) {
    app->document().scriptArguments() = "last words";
    openScript("lib.kxs", "Sub Greet\nPrint \"lib\"\nPrint \"more\"\nEnd Sub");
    openScript("main.kxs", kCaller);
    setBreakpoint(3);
    edit().LeditSetSelection({1, 8}, false);
    edit().typeCharacter("\r");

    choose(Command::Start);
    ASSERT_EQ(awaitPause(), 4);
    EXPECT_FALSE(app->document().isModified() || edit().state().isEditable || isEnabled(Command::Save));
    EXPECT_EQ(app->frame().statusBar()->currentMessage(), "Script paused at breakpoint");

    choose(Command::StepOver);
    ASSERT_EQ(awaitPause(), 5);
    choose(Command::StepInto);
    ASSERT_NE(awaitPause(), 0);
    EXPECT_EQ(app->document().path(), folder.path("lib.kxs"));
    choose(Command::StepOut);
    ASSERT_EQ(awaitPause(), 6);
    EXPECT_EQ(lineWith(LineMark::Breakpoint), 4);

    choose(Command::Start);
    ASSERT_TRUE(awaitOutput("last words\nended 0"));
    EXPECT_TRUE(edit().state().isEditable);
}

TEST_F(EditorTest, AScriptWhoseSourceIsRefusedIsSteppedOutOf) {
    openScript("lib.kxs", "Sub Greet\nPrint 1\nPrint 2\nEnd Sub");
    app->document().summary().setPassword("X", app->settings().passwordShift);
    choose(Command::Save);
    openScript("main.kxs", kCaller);
    setBreakpoint(3);
    choose(Command::Start);
    ASSERT_EQ(awaitPause(), 3);

    // Turning the password down withholds the library's source, so each StepInto comes out at the
    // caller's next line, 4 and then 5.
    expectDialog("Password", [](QDialog& dialog) { dialog.reject(); });
    for (const int nextLine : {4, 5}) {  // The second time it does not ask.
        choose(Command::StepInto);
        ASSERT_EQ(awaitPause(), nextLine);
    }
    EXPECT_EQ(app->document().path(), folder.path("main.kxs"));
}

TEST_F(EditorTest, AScriptThatHasGoneIsSteppedOutOfAndItsErrorNamesIt) {
    openScript("lib.kxs", "Sub Greet\nStatic calls%\ncalls = calls + 1\nIf calls = 2 Then Error 11\nEnd Sub");
    openScript("main.kxs", kCaller);
    setBreakpoint(4);
    choose(Command::Start);
    ASSERT_EQ(awaitPause(), 4);

    std::filesystem::remove("lib.kxs");
    expectMessage("Could not open source.");
    expectMessage("Division by zero at line 4 in lib");
    choose(Command::StepInto);
    ASSERT_TRUE(awaitOutput("failed 11 reported"));
    EXPECT_EQ(app->document().path(), folder.path("main.kxs"));
}

TEST_F(EditorTest, PauseBreakpointWhilePausedAndStop) {
    openScript("loop.kxs", "Sub Main\nDim n#\nPrint \"looping\"\nDo\nn = n + 1\n' nothing\nLoop\nEnd Sub");
    choose(Command::Start);
    ASSERT_TRUE(awaitOutput("looping"));
    choose(Command::Pause);
    ASSERT_NE(awaitPause(), 0);

    setBreakpoint(6);
    EXPECT_FALSE(view().marks().GetBreakpointFlag(5));
    setBreakpoint(5);
    choose(Command::Start);
    ASSERT_EQ(awaitPause(), 5);
    // Setting a breakpoint where there is one removes it. None is left, so the command that lists
    // them is disabled.
    setBreakpoint(5);
    EXPECT_FALSE(isEnabled(Command::Breakpoints));
    choose(Command::Stop);
    ASSERT_TRUE(awaitOutput("ended -1005"));
    EXPECT_EQ(lineWith(LineMark::Traced), 0);
}

TEST_F(EditorTest, AStopStatementPausesAndContinueGoesOn) {
    openScript("stop.kxs", "Sub Main\nPrint \"before\"\nStop\nPrint \"after\"\nEnd Sub");
    choose(Command::Start);
    ASSERT_EQ(awaitPause(), 3);
    EXPECT_TRUE(isEnabled(Command::StepOver));
    // While paused, Start continues the run: "before" is followed directly by "after".
    choose(Command::Start);
    ASSERT_TRUE(awaitOutput("before\nafter\nended 0"));
}

TEST_F(EditorTest, AScriptThatDoesNotCompileShowsItsErrorAndKeepsItsBreakpoints) {
    openScript("bad.kxs", "Sub Main\nPrint 1\nWend\nEnd Sub");
    setBreakpoint(2);
    expectMessage("WEND without WHILE");
    choose(Command::Start);
    ASSERT_TRUE(awaitOutput("failed -2294 reported"));
    EXPECT_EQ(lineWith(LineMark::Error), 3);
    EXPECT_EQ(lineWith(LineMark::Breakpoint), 2);
}

TEST_F(EditorTest, ABreakpointThatTheEngineHasNoRoomForIsReportedWithItsErrorAndKept) {
    std::string text = "Sub Main\nDim i As Integer\n";
    for (int line = 3; line <= 102; ++line) text += "i = 1\n";
    openScript("full.kxs", text + "End Sub");
    for (int line = 3; line <= 102; ++line) setBreakpoint(line);
    // The newest come first, and the table has room for 99 of them.
    expectMessage("Error -1101 occurred while trying to set breakpoint at line 3 in file " + app->document().path());
    choose(Command::Start);
    ASSERT_EQ(awaitPause(), 4);
    choose(Command::Stop);
    ASSERT_TRUE(awaitOutput("ended -1005"));
    EXPECT_EQ(lineWith(LineMark::Breakpoint), 3);
    EXPECT_EQ(app->debugger().breakpoints().records().size(), 100u);
}

TEST_F(EditorTest, RunTimeErrorsAndRejectedBreakpointsAreShown) {
    std::filesystem::create_directory("elsewhere");
    openScript("elsewhere/bad.kxs", "Sub Main\n' comment\nError 11\nEnd Sub");
    // Before a run, a breakpoint on a comment line is accepted. Starting the script rejects it and
    // takes the mark away, unlike a breakpoint that merely found no room.
    setBreakpoint(2);
    expectMessage("Breakpoint at line 2 in file " + app->document().path() + " is invalid");
    expectMessage("ivision by zero");
    choose(Command::Start);
    ASSERT_TRUE(awaitOutput("failed 11 reported"));
    EXPECT_EQ(lineWith(LineMark::Error), 3);
    EXPECT_EQ(lineWith(LineMark::Breakpoint), 0);
}

TEST_F(EditorTest, BreakpointsDialogDeletesOnlyOnClose) {
    openScript("a.kxs", "a\nb");
    setBreakpoint(1);
    openScript("b.kxs", "a\n\nc");
    for (const int line : {1, 2, 3}) setBreakpoint(line);
    expectDialog("Breakpoints", [](QDialog& dialog) { Click(dialog, "Delete All"), Click(dialog, "Cancel"); });
    choose(Command::Breakpoints);
    expectDialog("Breakpoints", [](QDialog& dialog) { Click(dialog, "Delete"), Click(dialog, "Close"); });
    choose(Command::Breakpoints);
    EXPECT_THAT(app->debugger().breakpoints().records(),
                ElementsAre(BreakpointRecord{folder.path("b.kxs"), 1}, BreakpointRecord{folder.path("a.kxs"), 1}));
    EXPECT_FALSE(view().marks().GetBreakpointFlag(2));
}

TEST_F(EditorTest, TheHostsRunSavesOnlyTheSameScript) {
    // The two names begin alike, so the editor must compare them whole. Running test.kxs leaves
    // the changes in test2.kxs unsaved, which the 1 in the answer shows.
    folder.write("test.kxs", "Sub Main\nEnd Sub\n");
    openScript("test2.kxs", "Sub Main\nEnd Sub");
    edit().replaceSelection("Wrong wrong\n");
    tellHost("run test.kxs");
    ASSERT_TRUE(awaitOutput("ended 0"));
    tellHost("file?");
    ASSERT_TRUE(awaitOutput("file " + folder.path("test2.kxs") + " 1"));

    expectMessage("");
    tellHost("run test2.kxs");
    ASSERT_TRUE(awaitOutput("failed"));
    EXPECT_FALSE(app->document().isModified());
    EXPECT_EQ(lineWith(LineMark::Error), 1);
}

TEST_F(EditorTest, TheHostMayAskBeforeTheEditorHasComeUp) {
    folder.write("early.kxs", "Sub Main\nEnd Sub\n");
    restart("run early.kxs");
    EXPECT_TRUE(awaitOutput("ended 0"));
    restart("file?");
    EXPECT_TRUE(awaitOutput("file  0"));
}

TEST_F(EditorTest, TheHostOpensFilesAndAsksToEnd) {
    openScript("loop.kxs", kEndless);
    // With no name after it, the request gives an empty new document.
    tellHost("edit ");
    ASSERT_TRUE(awaitOutput("edit 0"));
    EXPECT_TRUE(app->document().isPristine());
    edit().replaceSelection("unsaved");

    tellHost("run loop.kxs");
    ASSERT_TRUE(awaitOutput("looping"));
    // Not saving is only half of the consent: the second No keeps the script running and refuses
    // the end. The unsaved text must then still be there, and both questions come again next time.
    expectMessage("Save Changes to Untitled?", "No");
    expectMessage("currently running", "No");
    tellHost("may end?");
    ASSERT_TRUE(awaitOutput("may end 0"));
    EXPECT_TRUE(app->document().isModified());

    expectMessage("Save Changes", "No");
    expectMessage("currently running", "Yes");
    tellHost("may end?");
    ASSERT_TRUE(awaitOutput("may end 1\nended"));
    tellHost("shut down");
    EXPECT_TRUE(await([&] { return !app->frame().isVisible(); }));
}

TEST_F(EditorTest, AnOpenDialogKeepsTheHostFromEndingButNotFromShuttingTheEditor) {
    edit().replaceSelection("unsaved");
    // The handler presses no button, so the dialog goes away only through the host's order to shut
    // down. No message is expected, although the text is unsaved.
    expectDialog("Find", [this](QDialog&) {
        KXRESETERRORINFO(app->client());  // By the answer, the host has heard of the dialog.
        tellHost("may end?");
        EXPECT_TRUE(awaitOutput("may end 0"));
        tellHost("shut down");
    });
    choose(Command::Find);
    EXPECT_TRUE(await([&] { return !app->frame().isVisible(); }));
}

TEST_F(EditorTest, ClosingDuringARunStopsItFirstOrLetsItGoOn) {
    openScript("loop.kxs", kEndless);
    choose(Command::Start);
    ASSERT_TRUE(awaitOutput("looping"));
    expectMessage("currently running", "Cancel");
    EXPECT_FALSE(app->frame().close());
    // Yes stops the script, but close still returns false because the run has yet to end. The
    // window goes by itself once the end is known.
    expectMessage("currently running", "Yes");
    EXPECT_FALSE(app->frame().close());
    ASSERT_TRUE(awaitOutput("ended"));
    EXPECT_FALSE(app->frame().isVisible());

    restart();
    openScript("short.kxs", "Sub Main\nPrint \"went on\"\nEnd Sub");
    // StepInto starts the script and pauses it before it has printed anything, so "went on" can
    // only come from after the editor has gone.
    choose(Command::StepInto);
    ASSERT_NE(awaitPause(), 0);
    expectMessage("currently running", "No");
    EXPECT_TRUE(app->frame().close());
    app.reset();
    EXPECT_TRUE(awaitOutput("went on\nended 0"));
}

TEST_F(EditorTest, SavingOutlivesTheHost) {
    openScript("loop.kxs", kEndless);
    choose(Command::StepInto);
    ASSERT_NE(awaitPause(), 0);
    host.reset();
    // Save is disabled during a run and comes back only when the editor has noticed that its host
    // is gone.
    ASSERT_TRUE(await([&] { return isEnabled(Command::Save); }));
    edit().replaceSelection("' kept\n");
    choose(Command::Save);
    ASSERT_TRUE(app->document().load(folder.path("loop.kxs")));
    EXPECT_THAT(edit().text(), testing::HasSubstr("' kept"));
}

// Pauses a script with the variables panel open and reads the panel's rows as plain texts.
class VariablesTest : public EditorTest {
protected:
    // A failed ASSERT leaves only this function, and the calling test goes on. The breakpoint is
    // not removed, so a later run of the same file stops there again.
    void pauseIn(std::string_view script, int line) {
        app->frame().resize(900, 1000);
        openScript("watched.kxs", script);
        setBreakpoint(line);
        choose(Command::Start);
        ASSERT_EQ(awaitPause(), line);
        choose(Command::ViewVariables);
    }

    void go(Command command) {
        choose(command);
        ASSERT_NE(awaitPause(), 0);
    }

    QTreeView& list() { return *app->debugger().watchWindow().findChild<QTreeView*>(); }

    // Pending events are handled first so that the panel is up to date; the second round takes
    // what the first one queued. Children of an open node are rows of the same flat list, right
    // below their parent.
    std::vector<std::string> rows() {
        QApplication::processEvents();
        QApplication::processEvents();
        std::vector<std::string> texts;
        for (int row = 0; row < list().model()->rowCount(); ++row) {
            texts.push_back(list().model()->index(row, 1).data().toString().toStdString());
        }
        return texts;
    }

    // The text must match a whole row exactly. One that is not listed gives a row number past the
    // last, so Return has no such row to open or close.
    void toggle(const std::string& text) {
        const auto texts = rows();
        list().setCurrentIndex(list().model()->index(std::find(texts.begin(), texts.end(), text) - texts.begin(), 0));
        QTest::keyClick(&list(), Qt::Key_Return);
    }
};

TEST_F(VariablesTest, ValuesOfEveryKindAndScope) {
    pauseIn(R"(Global G As Currency
Dim M As Single
Sub P(N As Integer, Optional O As Variant)
Dim S As String, F As String * 2, V, E, Big(1 To 200, 1 To 200) As Integer
S = String$(6000, "x"): F = "ab": V = Null: Big(1, 1) = E
Print
End Sub
Sub Main
G = 1.5: M = 1234567
P 7
End Sub)",
            6);
    // The string has 6000 characters, of which the panel shows 5000 and then dots.
    EXPECT_THAT(rows(), IsSupersetOf<std::string>({"N = 7", "O = Argument not provided.", "F = \"ab\"", "V = <Null>",
                                                   "E = <Empty>", "S = \"" + std::string(5000, 'x') + "...",
                                                   "M = 1.23457E+6", "G = 1.5"}));
    // Big has 200 times 200, that is 40000 elements, too many to open even with nothing else open.
    expectMessage("too large to expand");
    toggle("Big() {...}");

    // The click switches local variables off. V goes, while N, a parameter, stays.
    expectDialog("Debugger Options", [](QDialog& dialog) { Click(dialog, "Local Variables"), Click(dialog, "OK"); });
    choose(Command::DebuggerOptions);
    EXPECT_THAT(rows(), testing::AllOf(Contains("N = 7"), Not(Contains("V = <Null>"))));
    choose(Command::Stop);
    ASSERT_TRUE(awaitOutput("ended"));
    EXPECT_FALSE(app->debugger().watchWindow().isVisible());
}

// What the window shows of a String is read as the paused script reads it: in Windows-1252 byte by byte, though the
// bytes would form UTF-8; in UTF-8 sequence by sequence, with a stray byte as its character of the code page.
TEST_F(VariablesTest, TextsOfAScriptInTheCodePageReadByteByByte) {
    pauseIn("' caf\xE9\nSub Main\nDim S As String, V\nS = \"\xC3\xA9\": V = \"\xE9\x80\"\nPrint\nEnd Sub", 5);
    EXPECT_THAT(rows(), IsSupersetOf<std::string>({"S = \"\u00C3\u00A9\"", "V = \"\u00E9\u20AC\""}));
}

TEST_F(VariablesTest, TextsOfAScriptInUtf8ReadSequenceBySequence) {
    // Chr$(233) adds the lone byte E9 after valid sequences. As no continuation bytes follow, it
    // is shown as é.
    pauseIn(
        "' caf\xC3\xA9\nSub Main\nDim S As String, V\nS = \"\xC3\xA9\xE2\x82\xAC\": V = S & Chr$(233)\nPrint\nEnd Sub",
        5);
    EXPECT_THAT(rows(), IsSupersetOf<std::string>({"S = \"\u00E9\u20AC\"", "V = \"\u00E9\u20AC\u00E9\""}));
}

TEST_F(VariablesTest, OnlyTheGlobalsThatTheScriptUsesAreListed) {
    pauseIn("Sub Main\nDim G\nIf G Then G = 0\nPrint\nEnd Sub", 4);
    EXPECT_EQ(rows(), std::vector<std::string>{"G = <Empty>"});
    choose(Command::Stop);
    ASSERT_TRUE(awaitOutput("ended"));

    // The breakpoint stays on its line.
    openScript("watched.kxs", "Sub Main\nDim G\nIf G Then Clipboard.Clear\nPrint\nEnd Sub");
    choose(Command::Start);
    ASSERT_EQ(awaitPause(), 4);
    EXPECT_EQ(rows(), (std::vector<std::string>{"G = <Empty>", "Clipboard = <Object>"}));
    choose(Command::Stop);
    ASSERT_TRUE(awaitOutput("ended"));
}

TEST_F(VariablesTest, OpenNodesSurviveStepsUntilTheirBoundsChange) {
    pauseIn(R"(Type Inner
X As Long
End Type
Type Outer
Part As Inner
End Type
Sub Main
Dim R As Outer, A() As Integer
ReDim A(1 To 2, 1 To 3): A(2, 1) = 5
R.Part.X = 42
ReDim A(1 To 3, 1 To 2)
Print
End Sub)",
            10);
    // The order matters, as Part becomes a row only once R is open.
    for (const char* row : {"R {...}", "Part {...}", "A() {...}"}) toggle(row);
    go(Command::StepOver);
    const auto texts = rows();
    // The first index runs fastest, and the search below wants these rows together and in this
    // order.
    const std::vector<std::string> elements{"(1 ,1) = 0", "(2 ,1) = 5", "(1 ,2) = 0",
                                            "(2 ,2) = 0", "(1 ,3) = 0", "(2 ,3) = 0"};
    EXPECT_NE(std::search(texts.begin(), texts.end(), elements.begin(), elements.end()), texts.end());
    EXPECT_THAT(texts, Contains("X = 42"));
    // This step runs the ReDim to 3 by 2. The changed bounds close A, while R and Part stay open.
    go(Command::StepOver);
    EXPECT_THAT(rows(), testing::AllOf(Contains("X = 42"), Contains("A() {...}"), Not(Contains("(1 ,1) = 0"))));
}

TEST_F(VariablesTest, TheArrowOpensANodeUpToTheLimitOfRows) {
    pauseIn("Sub Main\nDim A(20000) As Integer, B(20000) As Integer\nA(0) = B(0)\nEnd Sub", 3);
    const auto clickArrow = [this](int row) {
        const QModelIndex index = list().model()->index(row, 1);
        list().scrollTo(index);
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().visualRect(index).topLeft() + QPoint{8, 8});
    };
    const size_t closedCount = rows().size();
    // Each array has 20001 elements, and one of them open is all that fits. The lower row is
    // opened first because its elements go below it and leave the other array at row 0.
    clickArrow(1);
    expectMessage("Too many items are currently expanded");
    clickArrow(0);
    EXPECT_EQ(list().model()->rowCount(), closedCount + 20001);
}

TEST_F(VariablesTest, ThePanelKeepsItsWidthOrItsPlaceFromRunToRun) {
    pauseIn(kEndless, 2);
    WatchWindow& panel = app->debugger().watchWindow();
    app->frame().resizeDocks({&panel}, {400}, Qt::Horizontal);
    ASSERT_TRUE(await([&] { return panel.width() == 400; }));
    choose(Command::Stop);
    ASSERT_TRUE(awaitOutput("ended"));
    go(Command::Start);
    QApplication::processEvents();
    EXPECT_EQ(panel.width(), 400);

    const QRect place{50, 60, 250, 200};
    panel.setFloating(true);
    panel.setGeometry(place);
    expectMessage("currently running", "No");
    ASSERT_TRUE(app->frame().close());
    QApplication::closeAllWindows();
    restart();
    openScript("next.kxs", kEndless);
    // Nothing here asks for the panel: a pause has to bring it back by itself, at its old place.
    go(Command::StepInto);
    EXPECT_TRUE(app->debugger().watchWindow().isVisible());
    EXPECT_EQ(app->debugger().watchWindow().geometry(), place);
}

TEST(EditorOnADesktop, RunsFromOpeningToABreakpointToTheEnd) {
    const test::ScratchFolder folder;
    const test::VirtualDisplay display;
    folder.write("my -file.kxs", "Sub Main\nPrint \"before\"\nPrint \"after\"\nEnd Sub\n");
    test::BackgroundProgram host{{test::BuiltPath("bin/kxhost"), "edit", "my -file.kxs"}};
    const auto pressIn = [&](std::string_view title, std::string_view keys) {
        display.waitForWindow(title);
        display.press(keys);
    };
    // The title is matched as a pattern, in which .* also takes the mark of unsaved changes if
    // there is one.
    const std::string_view editor = "my -file.kxs.* - Varnel Basic Editor";
    pressIn(editor, "Down Down F9 ctrl+Home F5");
    pressIn("Varnel Basic Editor", "Return");  // The text is converted.
    pressIn("Summary Info", "Return");

    // From outside, the pause shows in that the caret has gone to its line.
    display.waitForWindow(editor);
    // The pause comes in its own time, so the line at the caret is copied again and again until it
    // is the expected one.
    ASSERT_TRUE(test::WaitUntil([&] {
        display.press("shift+End ctrl+c");
        return display.clipboard() == "Print \"after\"";
    }));
    EXPECT_THAT(host.output(), Not(testing::HasSubstr("after")));
    display.press("F5");
    ASSERT_TRUE(host.waitForOutput("after"));
    ASSERT_TRUE(test::WaitUntil([&] {
        display.press("ctrl+n");  // Possible once the editor has heard of the end.
        return !display.findWindow("Untitled - Varnel Basic Editor").empty();
    }));
    display.press("ctrl+q");
    EXPECT_EQ(host.wait(), 0) << host.errors();
}

TEST(EditorOnADesktop, LivesThroughTheSignalForAFileThatOutgrowsTheLimitOnFileSizes) {
    // Started with the signal's default, as a host that keeps it would start it, the editor ignores the signal, so that
    // a save that meets the limit is a failed write like any other instead of the end of the editor and of its unsaved
    // work. Its box for a start without a host is enough to show that it lives on.
    const test::VirtualDisplay display;
    test::BackgroundProgram editor{{"env", "--default-signal=XFSZ", test::BuiltPath("bin/KXED220E")}};
    display.waitForWindow("Varnel Basic Editor");
    // env replaces itself with the editor, so the id is the editor's own. The signal waits for the
    // box, because before the editor ignores it the default action would end the process.
    ASSERT_EQ(kill(editor.id(), SIGXFSZ), 0);
    display.press("Return");
    // An exit code shows that the editor ended by itself after Return and not by the signal.
    EXPECT_EQ(editor.wait(), EXIT_FAILURE) << editor.errors();
}

}  // namespace
}  // namespace kx::editor
