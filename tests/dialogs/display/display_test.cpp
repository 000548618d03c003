// Scripts under kxhost on a display of their own, worked by real keys and clicks.
#include <gmock/gmock.h>

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "tests/dialogs/bitmap_files.h"
#include "tests/support/locations.h"
#include "tests/support/program.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/virtual_display.h"

namespace kx::test {
namespace {

std::string InMain(const std::string& statements) {
    return "Sub Main\n" + statements + "\nEnd Sub\n";
}

// The scratch folder is the working directory of test and script alike, so files by plain name
// serve as signals between them. The script is declared last and so goes first, while its display
// and folder still exist.
class DisplayTest : public testing::Test {
protected:
    /// Runs a script under kxhost, or under another host that takes the same arguments after its own.
    void start(const std::string& source, std::vector<std::string> host = {BuiltPath("bin/kxhost"), "run"}) {
        // The script's path goes after the host's own arguments. Starting again replaces the
        // earlier program, which lets a test run through a table of cases.
        host.push_back(folder.write("test.kxs", source));
        script.emplace(host);
    }

    // Waits for the end first, so the output is complete. A host that fails shows its error output
    // in the message.
    std::string finish() {
        EXPECT_EQ(script->wait(), 0) << script->errors();
        return script->output();
    }

    /// Clicks at a point, in dialog units, of a dialog that is 200 by 100 of them.
    static void clickUnits(const std::string& window, int x, int y) {
        // Asked anew for each click, as the size in pixels depends on the font. In a window 400
        // pixels wide, x = 30 becomes 60.
        const std::string geometry = VirtualDisplay::xdotool({"getwindowgeometry", "--shell", window});
        const auto value = [&](const std::string& name) {
            // The reply has lines such as WIDTH=400; stoi stops at the end of the line.
            return std::stoi(geometry.substr(geometry.find(name) + name.size()));
        };
        VirtualDisplay::click(window, x * value("WIDTH=") / 200, y * value("HEIGHT=") / 100);
    }

    /// Presses the first button of a dialog titled "Busy", and the second while the script waits in Busy; then lets it
    /// go on.
    void clickSecondWhileBusy() {
        const std::string window = display.waitForWindow("Busy");
        clickUnits(window, 30, 10);
        // The file appears once the dialog function is in Busy, so the second click surely falls
        // into the wait.
        ASSERT_TRUE(WaitUntil([&] { return folder.has("busy"); }));
        clickUnits(window, 30, 46);
        // Time for the click to reach the script while it still waits.
        usleep(300'000);
        // Busy loops until this file exists.
        folder.write("done", "");
    }

    ScratchFolder folder;
    VirtualDisplay display;
    std::optional<BackgroundProgram> script;
};

TEST_F(DisplayTest, EveryControlIsWorkedByKeysAndClicks) {
    folder.write("square.bmp", RedSquareFile());
    // Each call of the dialog function is printed as action, control and value, apart from action
    // 5, which is left out. For "stay" the function gives 1, which keeps the dialog open, and for
    // "seven" it ends the dialog itself. For "secret" it tries DlgEnd during action 4, which is
    // refused with the 161 in the transcript.
    start(R"(
Function Events(control As String, action As Integer, value As Long) As Integer
    If action = 5 Then Exit Function
    Print action & ":" & control & ":" & value
    If action = 4 And control = "secret" Then
        On Error Resume Next
        DlgEnd 1
        Print Err & ""
    End If
    If action = 2 And control = "stay" Then Events = 1
    If action = 2 And control = "seven" Then DlgEnd 7
End Function
Sub Main
    entries$ = "one" + Chr$(9) + "two" + Chr$(9) + "three"
    Begin Dialog Form 200, 100, "Everything", .Events
        Text 4, 4, 24, 9, "Name"
        TextBox 30, 2, 40, 12, .entry
        TextBox NoEcho 74, 2, 40, 12, .secret
        CheckBox 4, 18, 50, 10, "Check", .check
        GroupBox 4, 30, 50, 40, "Size"
        OptionGroup .size
        OptionButton 8, 42, 40, 10, "Small", .small
        OptionButton 8, 54, 40, 10, "Large", .large
        ListBox 60, 18, 40, 40, entries$, .list
        Text 4, 74, 24, 9, "&Drop"
        DropListBox 30, 72, 40, 50, entries$, .drop
        DropComboBox 74, 72, 40, 50, entries$, .combo
        StaticComboBox 104, 18, 40, 50, entries$, .open
        Picture 150, 60, 40, 30, "square.bmp", 16
        PushButton 150, 2, 44, 14, "Stay", .stay
        PushButton 150, 20, 44, 14, "Se&ven", .seven
        CancelButton 150, 38, 44, 14
    End Dialog
    Dim d As Form
    d.list = -1
    Print Dialog(d); d.entry; "|"; d.secret; d.check; d.size; d.list; d.drop; d.combo; "|"; d.open
End Sub)");
    const std::string window = display.waitForWindow("Everything");
    // Types abc into the first box and x into the hidden one, ticks the check box with the space
    // bar, and goes down from Small to Large. Tab follows the order of the statements.
    display.press("a b c Tab x Tab space Tab Down");
    // Within the top row of the list box, which starts without a choice because of d.list = -1;
    // hence "2:list:0".
    clickUnits(window, 80, 22);
    // Alt+D goes through the label "&Drop" to the list after it. Down then picks entry 1 there,
    // entry 0 in the combo box, and entries 0 and 1 one after the other in the last one.
    display.press("alt+d Down Tab Down Tab Down Down");
    clickUnits(window, 170, 8);
    // The letter works without Alt because the focus is on a button, Stay, and not in a text
    // field.
    display.press("v");
    // The last line reads 7 from DlgEnd, then abc, x, the tick, Large as 1, list entry 0, drop
    // entry 1, and the texts of the two combo boxes.
    EXPECT_EQ(finish(),
              "1:Name:0\n"
              "3:entry:3\n4:secret:1\n161\n"
              "3:secret:1\n4:check:2\n2:check:1\n"
              "4:small:3\n4:large:6\n2:large:1\n"
              "4:list:7\n2:list:0\n"
              "4:drop:8\n2:drop:1\n"
              "4:combo:10\n2:combo:0\n3:combo:3\n"
              "4:open:11\n2:open:0\n3:open:3\n2:open:1\n3:open:3\n"
              "4:stay:12\n2:stay:24\n"
              "4:seven:14\n2:seven:25\n"
              " 7 abc|x 1  1  0  1 one|two\n");
}

/// A dialog of two buttons, with its function between the two halves: the function waits in Busy until the test lets it
/// go on.
const std::string kWaitsWhenBusy = R"(
Sub Busy
    Open "busy" For Output As 1: Close 1
    Do While Dir$("done") = "": Loop
End Sub
)";
const std::string kTwoButtons = R"(
Sub Main
    Begin Dialog Form 200, 100, "Busy", .Events
        PushButton 4, 4, 60, 14, "First", .first
        PushButton 4, 40, 60, 14, "Second", .second
        CancelButton 4, 76, 60, 14
    End Dialog
    Dim d As Form
    Print Dialog(d)
End Sub)";

TEST_F(DisplayTest, AClickWhileTheDialogFunctionRunsIsTakenOnceItReturns) {
    // The function gives 1 for the first button, so the dialog is still open when Busy ends and
    // the click that was kept can be dealt with. It then arrives in full, focus change and press,
    // and Dialog returns 2 for the second button.
    start(kWaitsWhenBusy + R"(
Function Events(control As String, action As Integer, value As Long) As Integer
    If action = 5 Then Exit Function
    Print action & ":" & control
    If action = 2 And control = "first" Then Busy: Events = 1
End Function)" +
          kTwoButtons);
    clickSecondWhileBusy();
    EXPECT_EQ(finish(), "1:first\n2:first\n4:second\n2:second\n 2 \n");
}

TEST_F(DisplayTest, ClicksOnOtherControlsWhileTheFunctionIsBusyEachReachTheirControl) {
    // The text box prints the state of the check box when it gets the focus. "ticked 1" therefore
    // shows that the earlier click had taken effect before the later one was passed on.
    const std::string source = kWaitsWhenBusy + R"(
Function Events(control As String, action As Integer, value As Long) As Integer
    If action = 5 Then Exit Function
    Print action & ":" & control
    If action = 2 And control = "slow" Then Busy: Events = 1
    If action = 4 And control = "words" Then Print "ticked"; DlgValue("tick")
End Function
Sub Main
    Begin Dialog Form 200, 100, "Busy", .Events
        PushButton 4, 4, 60, 14, "Slow", .slow
        CheckBox 4, 40, 60, 14, "Tick", .tick
        TextBox 100, 40, 60, 14, .words
        CancelButton 4, 76, 60, 14
    End Dialog
    Dim d As Form
    Print Dialog(d)
End Sub)";
    // kxhost has no toolkit, so the engine keeps the clicks; a Qt host's application keeps them itself.
    const std::string printed = "1:slow\n2:slow\n4:tick\n2:tick\n4:words\nticked 1 \n2:Cancel\n 0 \n";
    for (const auto& [host, hostPrints] :
         {std::pair{std::vector<std::string>{BuiltPath("bin/kxhost"), "run"}, ""},
          std::pair{std::vector<std::string>{BuiltPath("tests/toolkit_host"), "qt"}, "clicks 0\n"}}) {
        // Left from the round before, "done" would end Busy at once and "busy" would make the wait
        // below succeed too early.
        std::filesystem::remove(folder.path("done"));
        std::filesystem::remove(folder.path("busy"));
        folder.write("end", "");
        start(source, host);
        const std::string window = display.waitForWindow("Busy");
        clickUnits(window, 30, 10);
        ASSERT_TRUE(WaitUntil([&] { return folder.has("busy"); }));
        clickUnits(window, 20, 46);
        // The pauses give each click time to arrive while the script still waits, and keep the two
        // apart.
        usleep(300'000);
        clickUnits(window, 130, 46);
        usleep(300'000);
        folder.write("done", "");
        // Escape must meet the dialog after both clicks have been dealt with, so the test waits
        // for what the last of them prints.
        ASSERT_TRUE(WaitUntil([&] { return script->output().find("ticked") != std::string::npos; }));
        display.press("Escape");
        EXPECT_EQ(finish(), printed + hostPrints) << host[0];
    }
}

/// Works a dialog of a 200 by 100 units by steps such as "click 20 26", "right 30 64", "double 20 26",
/// "press 20 26", "release 30 64", "drag 6 66 30 66", "wheel 90 30", "type hi", "keys Tab space" and "move 300 300",
/// which moves the window to that point of the screen.
void Work(const std::string& window, const std::string& steps) {
    // Read once: the pointer is placed relative to the window, so a "move" among the steps does
    // not upset the later ones.
    const std::string geometry = VirtualDisplay::xdotool({"getwindowgeometry", "--shell", window});
    const auto value = [&](const std::string& name) {
        return std::stoi(geometry.substr(geometry.find(name) + name.size()));
    };
    // Takes the next two numbers from the step, so "drag" can call it twice, for its start and
    // then its end.
    const auto moveTo = [&](std::istream& units) {
        int x = 0, y = 0;
        units >> x >> y;
        VirtualDisplay::xdotool({"mousemove", "--window", window, std::to_string(x * value("WIDTH=") / 200),
                                 std::to_string(y * value("HEIGHT=") / 100)});
    };
    std::istringstream lines{steps};
    // Steps are parted by commas, so a text to type cannot contain one. The blank after a comma is
    // skipped when the verb is read.
    for (std::string line; std::getline(lines, line, ',');) {
        std::istringstream step{line};
        std::string verb;
        step >> verb;
        std::string rest;
        if (verb == "move") {
            std::getline(step >> std::ws, rest);
            // Waits until the window has moved, so that the next step finds it in its new place.
            VirtualDisplay::xdotool(
                {"windowmove", "--sync", window, rest.substr(0, rest.find(' ')), rest.substr(rest.find(' ') + 1)});
            continue;
        }
        if (verb == "type" || verb == "keys") {
            std::getline(step >> std::ws, rest);
            verb == "type" ? VirtualDisplay::type(rest) : VirtualDisplay::press(rest);
            continue;
        }
        // What is left are the verbs of the mouse, each of which starts by going to its point; a
        // button pressed earlier stays down on the way to "release".
        moveTo(step);
        if (verb == "click") VirtualDisplay::xdotool({"click", "1"});
        if (verb == "right") VirtualDisplay::xdotool({"click", "3"});
        // Two clicks 80 ms apart, close enough to count as a double click.
        if (verb == "double") VirtualDisplay::xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
        // Button 5 is the wheel turned down by one notch in X.
        if (verb == "wheel") VirtualDisplay::xdotool({"click", "5"});
        if (verb == "press" || verb == "drag") VirtualDisplay::xdotool({"mousedown", "1"});
        if (verb == "drag") {
            // Lets the press be noticed before the pointer moves, so that the movement counts as
            // dragging.
            usleep(50'000);
            moveTo(step);
        }
        if (verb == "release" || verb == "drag") VirtualDisplay::xdotool({"mouseup", "1"});
        usleep(150'000);
    }
}

TEST_F(DisplayTest, WhatTheUserDoesWhileTheFunctionIsBusyMeetsTheDialogAsIfItWereIdle) {
    const std::string source = kWaitsWhenBusy + R"(
Function Events(control As String, action As Integer, value As Long) As Integer
    If action = 5 Then Exit Function
    Print action & ":" & control & ":" & value
    If action = 2 And control = "slow" Then Busy: Events = 1
End Function
Sub Main
    entries$ = "one" + Chr$(9) + "two" + Chr$(9) + "three" + Chr$(9) + "four" + Chr$(9) + "five"
    Begin Dialog Form 200, 100, "Busy", .Events
        PushButton 4, 4, 60, 14, "Slow", .slow
        CheckBox 4, 22, 60, 10, "Tick", .tick
        OptionGroup .size
        OptionButton 4, 34, 40, 10, "Small", .small
        OptionButton 4, 46, 40, 10, "Large", .large
        ListBox 70, 4, 40, 30, entries$, .list
        DropListBox 120, 4, 40, 50, entries$, .drop
        TextBox 4, 60, 60, 12, .words
        OKButton 120, 80, 30, 14
        CancelButton 160, 80, 30, 14
    End Dialog
    Dim d As Form
    d.words = "alpha beta"
    d.list = -1
    r = Dialog(d)
    Print r; d.tick; d.size; d.list; d.drop; "|"; d.words
End Sub)";
    // Each prints what the same steps give the dialog while its function is idle.
    const struct {
        // For Work, which carries them out while the function is in Busy. After a press on Tick
        // that is released elsewhere, for instance, the box has the focus, "4:tick", but no
        // "2:tick", as with any check box.
        const char* steps;
        // What follows the two lines that the click on Slow prints in every case. The last line
        // has the result, tick, size, list, drop and words: after two turns of the wheel, a click
        // on the top row chooses entry 2.
        const char* printed;
    } cases[] = {
        // The list that drops down takes the keyboard; the click beside it closes it and is spent.
        {"click 140 10, click 30 64, click 20 26, click 135 87",
         "4:drop:0\n4:tick:6\n2:tick:1\n4:OK:1\n2:OK:1\n-1  1  0 -1  0 |alpha beta\n"},
        {"click 140 10, click 140 10, click 20 26, click 135 87",
         "4:drop:0\n4:OK:6\n2:OK:1\n-1  0  0 -1  0 |alpha beta\n"},
        // Its entries are marked as the pointer passes them.
        {"click 140 10, click 140 20, click 135 87",
         "4:drop:0\n2:drop:1\n4:OK:6\n2:OK:1\n-1  0  0 -1  1 |alpha beta\n"},
        {"click 140 10, click 140 30, click 20 26, click 135 87",
         "4:drop:0\n2:drop:2\n4:tick:6\n2:tick:1\n4:OK:1\n2:OK:1\n-1  1  0 -1  2 |alpha beta\n"},
        // The dialog may be moved before what was done in it arrives.
        {"click 140 10, click 140 20, move 300 300, click 135 87",
         "4:drop:0\n2:drop:1\n4:OK:6\n2:OK:1\n-1  0  0 -1  1 |alpha beta\n"},
        {"move 300 300, click 30 64, click 20 26, click 135 87",
         "4:words:0\n4:tick:7\n2:tick:1\n4:OK:1\n2:OK:1\n-1  1  0 -1  0 |alpha beta\n"},
        // So does the menu of a text box.
        {"right 30 64, click 20 26, click 20 26, click 135 87",
         "4:words:0\n4:tick:7\n2:tick:1\n4:OK:1\n2:OK:1\n-1  1  0 -1  0 |alpha beta\n"},
        {"double 20 26, click 20 50, click 135 87",
         "4:tick:0\n2:tick:1\n2:tick:0\n4:large:1\n2:large:1\n4:OK:4\n2:OK:1\n-1  0  1 -1  0 |alpha beta\n"},
        {"drag 6 66 30 66, type X, click 135 87", "4:words:0\n3:words:3\n4:OK:7\n2:OK:1\n-1  0  0 -1  0 |Xta\n"},
        {"press 20 26, release 30 64, click 20 38, click 135 87",
         "4:tick:0\n4:small:1\n4:OK:3\n2:OK:1\n-1  0  0 -1  0 |alpha beta\n"},
        {"wheel 90 20, wheel 90 20, click 90 8, click 135 87",
         "4:list:0\n2:list:2\n4:OK:5\n2:OK:1\n-1  0  0  2  0 |alpha beta\n"},
        {"type hi, keys Tab, click 20 26, keys space Down, click 135 87",
         "4:tick:0\n2:tick:1\n2:tick:0\n4:small:1\n4:OK:3\n2:OK:1\n-1  0  0 -1  0 |alpha beta\n"},
        // Once OK has closed the dialog, what follows was not meant for it.
        {"click 135 87, click 20 26", "4:OK:0\n2:OK:1\n-1  0  0 -1  0 |alpha beta\n"},
    };
    for (const auto& [steps, printed] : cases) {
        // The files of the case before would let the next one run ahead of its steps.
        for (const char* file : {"busy", "done"}) std::filesystem::remove(folder.path(file));
        start(source);
        const std::string window = display.waitForWindow("Busy");
        clickUnits(window, 30, 10);
        ASSERT_TRUE(WaitUntil([&] { return folder.has("busy"); }));
        Work(window, steps);
        folder.write("done", "");
        // The output is compared as a whole, so an event too many fails the case just as a lost
        // one does.
        EXPECT_EQ(finish(), std::string{"1:slow:0\n2:slow:11\n"} + printed) << steps;
    }
}

TEST_F(DisplayTest, AClickOnADialogBehindTheOneItsFunctionOpensIsLost) {
    // Inner stays in Busy during its action 1, before its dialog is shown, and that is when the
    // click on the second button of the outer dialog comes.
    start(kWaitsWhenBusy + R"(
Function Inner(control As String, action As Integer, value As Long) As Integer
    If action = 1 Then Busy
End Function
Function Events(control As String, action As Integer, value As Long) As Integer
    If action = 5 Then Exit Function
    Print action & ":" & control
    If action <> 2 Or control <> "first" Then Exit Function
    Begin Dialog Nested 100, 40, "Inner", .Inner
        CancelButton 4, 4, 60, 14
    End Dialog
    Dim n As Nested
    Print Dialog(n)
    Events = 1
End Function)" +
          kTwoButtons);
    // The inner dialog is not on the screen yet, so nothing but the engine stands between the click and the outer one.
    clickSecondWhileBusy();
    // The inner dialog is cancelled first, then the outer one by its title. Each gives a 0, and
    // neither "4:second" nor "2:second" may be in the output.
    display.waitForWindow("Inner");
    display.press("Escape");
    display.waitForWindow("Busy");
    display.press("Escape");
    EXPECT_EQ(finish(), "1:first\n2:first\n 0 \n2:Cancel\n 0 \n");
}

TEST_F(DisplayTest, CancelComesFromEscapeTheCloseButtonAndDestruction) {
    // The first dialog is called as a function, where Cancel is the result 0; the other two as a
    // statement, where it is error 102. The number in the title lets the test wait for the right
    // window before it acts.
    start(InMain(R"(
    For i = 1 To 3
        Begin Dialog Form 100, 40, "Form " & i
            OKButton 4, 4, 40, 14
            CancelButton 50, 4, 40, 14
        End Dialog
        Dim d As Form
        On Error Resume Next
        If i = 1 Then Print Dialog(d) Else Dialog d: Print Err: Err = 0
    Next)"));
    display.waitForWindow("Form 1");
    display.press("Escape");
    display.waitForWindow("Form 2");
    display.press("alt+F4");
    // Destroys the window from outside instead of asking it to close, and still has to count as
    // Cancel.
    display.xdotool({"windowclose", display.waitForWindow("Form 3")});
    EXPECT_EQ(finish(), " 0 \n 102 \n 102 \n");
}

TEST_F(DisplayTest, BoxesAnswerToTheKeyboard) {
    // Each box has its turn as its title, so the loop below knows which one it is answering.
    start(InMain(R"(
    Print MsgBox("Sure?", 36, "1"); MsgBox("Sure?", 36, "2"); MsgBox("Save?", 515, "3")
    Print InputBox("Name?", "4", "replaced"); "|"; PasswordBox$("Word?", "5", , 10); "|"; InputBox$("", "6", "dropped"))"));
    int title = 0;
    // Escape does nothing in the first box, which has no Cancel, so Return gives the default 6.
    // The second gets No, 7, and the third does have Cancel, 2. "Ann" replaces the selected
    // default, and Escape in the last box gives an empty text rather than "dropped".
    for (const char* keys : {"Escape Return", "n", "Escape", "A n n Return", "p w Return", "Escape"}) {
        display.waitForWindow(std::to_string(++title));
        display.press(keys);
    }
    EXPECT_EQ(finish(), " 6  7  2 \nAnn|pw|\n");
}

TEST_F(DisplayTest, CtrlCEndsAScriptWhateverItWaitsFor) {
    // The places where a script can be when the signal comes: a message box, an idle dialog, a
    // dialog function that loops, one that shows a box of its own, and one in a long SendKeys that
    // waits for its keys.
    const std::pair<std::string, std::string> cases[] = {
        {"", "MsgBox \"\", 0, \"Form\""},
        {"", "Dialog d"},
        {"Do: Loop", "Dialog d"},
        {"MsgBox \"\"", "Dialog d"},
        {"SendKeys \"{F16 32767}{F16 32767}\", 1", "Dialog d"},
    };
    for (const auto& [inFunction, inMain] : cases) {
        // The function leaves its mark, the file "called", before the statement under test, so the
        // test can tell when it has been reached.
        start(
            "Function Events(id As String, action As Integer, value As Long) As Integer\n"
            "If action <> 5 Then Exit Function\nOpen \"called\" For Output As 1\n" +
            inFunction + "\nEnd Function\n" +
            InMain("On Error Resume Next\nBegin Dialog Form 100, 40, \"Form\", .Events\nOKButton 4, 4, 40, 14\n"
                   "End Dialog\nDim d As Form\n" +
                   inMain + "\nPrint \"went on\""));
        if (inMain != "Dialog d") display.waitForWindow("Form");
        // Removing the file is both the check and the clearing up for the next case. Without a
        // dialog there is no function to wait for, and the condition holds at once.
        ASSERT_TRUE(WaitUntil([&] { return inMain != "Dialog d" || std::remove("called") == 0; }));
        kill(script->id(), SIGINT);
        // 130 is 128 plus the number of SIGINT, 2, as shells report it. Nothing may be printed: On
        // Error Resume Next must not catch the interruption and let the script reach "went on".
        EXPECT_EQ(script->wait(), 130) << inFunction << inMain;
        EXPECT_EQ(script->output(), "");
    }
}

TEST_F(DisplayTest, TheEditorStepsThroughADialogFunctionAndStopsItsDialog) {
    folder.write("main.kxs", R"(Function Events(id As String, action As Integer, value As Long) As Integer
    Print action
End Function
Sub Main
    Begin Dialog Form 100, 40, "Form", .Events
        OKButton 4, 4, 40, 14
    End Dialog
    Dim d As Form
    Dialog d
    Print "went on"
End Sub)");
    const std::string plan = R"(announce 1
run main.kxs 0 => 0
await => starting main.kxs
break 0 main.kxs 9 => line 9
answer
next => code -1100 state 2 main:9
state 8
next => code 0 state 2 main:2
state 16
next => code 0 state 16 main:2
next => code 0 state 2 main:3
state 8
next => code 0 state 2 main:2
state 1
next => code 0 state 1 main:2
stop
next => finished
)";
    folder.write("plan", plan);
    // Started directly, as start would add a script path. The variable names the program that
    // kxhost runs as its editor.
    script.emplace(std::vector<std::string>{"env", "KX_EDITOR=" + BuiltPath("tests/windowless_editor"),
                                            BuiltPath("bin/kxhost"), "edit"});
    // "went on" follows the dialog in Main, so its absence shows that stopping ended the script
    // and not just the dialog.
    EXPECT_THAT(finish(), testing::Not(testing::HasSubstr("went on")));
    // The editor writes the plan back with what really came, so any difference shows in the
    // comparison.
    EXPECT_EQ(folder.read("transcript"), plan);
}

TEST_F(DisplayTest, AnOpenDialogSleeps) {
    start(InMain("MsgBox \"Wait\", 0, \"Box\""));
    display.waitForWindow("Box");
    // Spinning would use the processor in every one of these stretches, however crowded the machine.
    const auto processorTime = [&] {
        // Stays 0 if the clock of the process cannot be read. The assertion below rules that out,
        // since 0 minus 0 would look like perfect sleep.
        int64_t nanoseconds = 0;
        clockid_t clock;
        timespec used{};
        if (clock_getcpuclockid(script->id(), &clock) == 0 && clock_gettime(clock, &used) == 0)
            nanoseconds = used.tv_sec * 1'000'000'000 + used.tv_nsec;
        return nanoseconds;
    };
    ASSERT_GT(processorTime(), 0);
    // One half second with less than 10 ms of work is enough, so the work of opening the box may
    // spoil the first tries.
    EXPECT_TRUE(WaitUntil([&] {
        const int64_t before = processorTime();
        usleep(500'000);
        return processorTime() - before < 10'000'000;
    }));
}

TEST_F(DisplayTest, TheExampleChecksItsOrder) {
    start(ReadFile(SourcePath("examples/scripts/pizza.kxs")));
    display.waitForWindow("Pizza");
    // Return with no name filled in brings up the complaint; answering that leads back to the
    // order.
    display.press("Return");
    display.waitForWindow("No name");
    display.press("Return");
    display.waitForWindow("Pizza");
    // Types the name, goes to the pizzas with Alt+P, moves one down and confirms, which gives
    // "Funghi for Ann".
    display.press("A n n alt+p Down Return");
    EXPECT_EQ(finish(), "Funghi for Ann\n");
}

TEST_F(DisplayTest, KeysSentFirstAreTypedIntoTheBoxesThatFollow) {
    // No box is open yet when the keys are sent, so they have to wait for one. +b is B with Shift,
    // {(} a plain bracket, and ~ Return, which ends the first box; "next" and the last Return go
    // to the second.
    start(InMain("SendKeys \"a+b{(}~next~\"\nPrint InputBox(\"\"); \"|\"; InputBox(\"\")"));
    EXPECT_EQ(finish(), "aB(|next\n");
}

TEST_F(DisplayTest, AppActivateGoesToTheDialogThatKeepsAWindowBusy) {
    start(ReadFile(SourcePath("examples/scripts/pizza.kxs")));
    display.waitForWindow("Pizza");
    display.press("Return");
    const std::string box = display.waitForWindow("No name");
    // Takes the focus away from the script's windows, so that AppActivate has something to do.
    BackgroundProgram other{{BuiltPath("tests/other_program")}};
    display.waitForWindow("Other Program");
    // Asks for the order by its title, in small letters. That window is held up by its message
    // box, so the focus has to land on the box.
    EXPECT_EQ(RunWithKxhost(InMain("AppActivate \"pizza\"")).status, 0);
    EXPECT_EQ(display.xdotool({"getwindowfocus"}), box);
}

TEST_F(DisplayTest, TextAndPicturesCrossTheClipboard) {
    display.setClipboard("caf\xC3\xA9\nau lait");
    // A line feed from outside reaches the script as CR LF. Format 7 gives é as the one byte 130,
    // where the plain text has the bytes 195 and 169; writing Chr$(130) in format 7 leads back to
    // 195.
    start(InMain(R"(
    Print Clipboard.GetText() = "caf" + Chr$(195) + Chr$(169) + Chr$(13) + Chr$(10) + "au lait"; Asc(Mid$(Clipboard.GetText(7), 4))
    Print Clipboard.GetFormat(1); Clipboard.GetFormat(2); Len(Clipboard.GetText(2))
    Clipboard.SetText "th" + Chr$(233) + Chr$(13) + Chr$(10) + "vert"
    MsgBox "", 0, "Copied"
    Print Clipboard.GetFormat(1); Clipboard.GetFormat(8)
    Begin Dialog Form 100, 60, "Pasted"
        Picture 0, 0, 50, 50, "", 19
        OKButton 55, 0, 40, 14
    End Dialog
    Dim d As Form
    Dialog d
    Clipboard.SetText Chr$(130), 7
    Print Asc(Clipboard.GetText()); Clipboard.Clear(); Clipboard.GetFormat(1))"));
    display.waitForWindow("Copied");
    // The other way round, CR LF goes out as a single line feed, and the lone byte 233 as é in
    // UTF-8.
    EXPECT_EQ(display.clipboard(), "th\xC3\xA9\nvert");
    // Bytes 10 to 13 of a .bmp file say where its pixels begin, which BitmapFile leaves at 0. Here
    // that is 58: 14 bytes of file header, 40 of the second header and 4 for the one colour.
    display.setClipboard(RedSquareFile().replace(10, 4, LittleEndian(58, 4)), "image/bmp");
    display.press("Return");
    display.waitForWindow("Pasted");
    display.press("Return");
    EXPECT_EQ(finish(), "-1  130 \n 1  0  0 \n 0  1 \n 195  1  0 \n");
}

TEST_F(DisplayTest, TextFromWindowsAndTheClipboardIsSpeltAsTheScriptIs) {
    // The Windows-1252 script has "€" where the UTF-8 one has the arrow, which the code page lacks.
    for (const auto& [arrow, pasted] : {std::pair<std::string, std::string>{"é→", "é→"}, {"\xE9\x80", "é€"}}) {
        // The same clipboard text serves both pastes below, in the dialog's box and in the input
        // box.
        display.setClipboard(pasted);
        // The comment in the script's first line already has the characters by which its encoding
        // is told. The script then prints five comparisons with literals of its own, so each -1
        // stands for text that has the script's spelling; comparing the lengths catches extra
        // bytes.
        start("' " + arrow + R"(
Sub Main
    Begin Dialog Form 200, 60, "Typed"
        TextBox 4, 4, 100, 12, .entry
        TextBox 4, 20, 100, 12, .kept
        OKButton 120, 4, 40, 14
    End Dialog
    Dim d As Form
    d.kept = ")" +
              arrow + R"("
    Dialog d
    Print d.entry = ")" +
              arrow + R"("; Len(d.entry) = Len(")" + arrow + R"("); d.kept = ")" + arrow + R"(";
    Print Clipboard.GetText() = ")" +
              arrow + R"("; InputBox("", "Asked") = ")" + arrow + R"("
End Sub)");
        // Pasted rather than typed: typing a character that the keyboard lacks changes its map, which races the keys.
        display.waitForWindow("Typed");
        // The first box has the focus when the dialog opens, so the text goes there; .kept is left
        // alone, to see whether a text comes back as it was given.
        display.press("ctrl+v Return");
        display.waitForWindow("Asked");
        display.press("ctrl+v Return");
        EXPECT_EQ(finish(), "-1 -1 -1 -1 -1 \n") << arrow;
    }
}

TEST_F(DisplayTest, AWindows1252ScriptShowsItsTextInTheCodePage) {
    // Each of "É…", "É’" and "ß“" would spell one character of UTF-8; "é" alone, in the comment, makes the script
    // Windows-1252.
    start(
        "' caf\xE9\n"
        "Sub Main\n"
        "    Clipboard.SetText \"Fu\xDF\x93\"\n"
        "    Begin Dialog Form 200, 60, \"CAF\xC9\x85\"\n"
        "        TextBox 4, 4, 100, 12, .entry\n"
        "        OKButton 120, 4, 40, 14\n"
        "    End Dialog\n"
        "    Dim d As Form\n"
        "    d.entry = \"PERCH\xC9\x92\"\n"
        "    Dialog d\n"
        "    Print d.entry = \"PERCH\xC9\x92\"; Len(d.entry)\n"
        "End Sub\n");
    // The search reads the title that the window gives older programs, which cannot hold "…".
    const std::string window = display.waitForWindow("CAF.*");
    // The name that the window gives newer programs is in UTF-8 and has to be complete.
    EXPECT_EQ(display.xdotool({"getwindowname", window}), "CAFÉ…");
    EXPECT_EQ(display.clipboard(), "Fuß“");
    // Copies the contents of the text box, so the clipboard shows how the dialog understood the
    // script's bytes.
    display.press("ctrl+a ctrl+c");
    // Polled, as the copy is made some time after the keys were sent.
    EXPECT_TRUE(WaitUntil([&] { return display.clipboard() == "PERCHÉ’"; })) << display.clipboard();
    display.press("Return");
    // Seven characters, with É and ’ counted as one each.
    EXPECT_EQ(finish(), "-1  7 \n");
}

TEST_F(DisplayTest, AClipboardManagerGetsTheTextAtTheEnd) {
    // Under X the clipboard's text stays with the program that offers it and would vanish with the
    // script, unless a manager fetches it first.
    BackgroundProgram manager{{BuiltPath("tests/other_program")}};
    ASSERT_TRUE(manager.waitForOutput("ready"));
    start(InMain("Clipboard.SetText \"for later\""));
    // The script has ended by the time that the manager is asked, so "kept for later" comes from a
    // handover on the way out.
    finish();
    EXPECT_TRUE(manager.waitForOutput("kept for later"));
}

TEST_F(DisplayTest, AHostsOwnWindowOwnsItsDialogsAndItsOwnLoopServesThem) {
    BackgroundProgram hostWindow{{BuiltPath("tests/other_program")}};
    const std::string owner = display.waitForWindow("Other Program");
    // Moved to a known place, so that the left edge of the box below 200 shows that it was put by
    // its owner.
    display.xdotool({"windowmove", "--sync", owner, "100", "100"});
    BackgroundProgram host{
        {BuiltPath("tests/polling_host"), owner, folder.write("test.kxs", InMain("Print MsgBox(\"\", 4, \"Box\")"))}};
    const std::string box = display.waitForWindow("Box");
    const std::string geometry = display.xdotool({"getwindowgeometry", "--shell", box});
    EXPECT_LT(std::stoi(geometry.substr(geometry.find("X=") + 2)), 200);

    // The keys go to the owner by its title and have to reach its box. "n" is No, hence the 7 that
    // the host prints.
    EXPECT_EQ(RunWithKxhost(InMain("AppActivate \"Other Program\": SendKeys \"n\"")).status, 0);
    EXPECT_EQ(host.wait(), 0) << host.errors();
    EXPECT_EQ(host.output(), " 7 \n");
}

TEST_F(DisplayTest, TheSelfTestShowsItsFailure) {
    // Started without arguments, the host runs its self-test, whose failure has to appear in a box
    // first and then as exit status 1.
    BackgroundProgram host{{BuiltPath("tests/polling_host")}};
    display.waitForWindow("Mox Technical Evaluation Kit Error");
    display.press("Return");
    EXPECT_EQ(host.wait(), 1);
    EXPECT_THAT(host.errors(), testing::Not(testing::HasSubstr("MoxRun")));
}

TEST(OtherPrograms, AScriptStartsOneAndTypesIntoIt) {
    // With and without a window manager, as activating a window and giving it the focus work
    // differently then.
    for (const auto manager : {VirtualDisplay::WindowManager::Openbox, VirtualDisplay::WindowManager::None}) {
        const ScratchFolder folder;
        const VirtualDisplay display{manager};
        // The link gives the program a short name in the scratch folder, which the script starts
        // as ./other. The script then tries AppActivate for as long as error 5 says that there is
        // no such window; the title is matched whatever its case.
        std::filesystem::create_symlink(BuiltPath("tests/other_program"), "other");
        // The other program writes to the script's output. The last keys are typed as the instance ends.
        BackgroundProgram script{{BuiltPath("bin/kxhost"), "run", folder.write("test.kxs", InMain(R"basic(
            id = Shell("./other")
            On Error Resume Next
            Do: Err = 0: AppActivate "OTHER program": Loop While Err = 5
            SendKeys "+(ab){LEFT 2}", 1
            SendKeys "x~")basic"))}};
        EXPECT_EQ(script.wait(), 0) << script.errors();
        // The script may have ended before the other program has written its last line.
        EXPECT_TRUE(WaitUntil([&] { return script.output().ends_with("-36 "); }));
        // Keys by number, + for down and - for up. Shift, 50, stays down over both letters of
        // +(ab); then come two strokes of Left, an x, and Return for the ~.
        EXPECT_EQ(script.output(), "ready\n+50 +38 -38 +56 -56 -50 +113 -113 +113 -113 +53 -53 +36 -36 ");
    }
}

TEST(OtherPrograms, ACharacterThatTheLayoutLacksIsTypedThroughASpareKeyThatIsGivenBackAfterwards) {
    const ScratchFolder folder;
    const VirtualDisplay display;
    // None of these is on a US keyboard.
    ASSERT_EQ(RunProgram({"setxkbmap", "us"}).status, 0);
    // Dumps the whole keyboard map of the display as text, so that two states can be compared.
    const auto keyboard = [] { return RunProgram({"xkbcomp", "-xkb", "-o", "-", std::getenv("DISPLAY")}).output; };
    const std::string before = keyboard();
    // The test would prove nothing on a layout that has é already.
    ASSERT_THAT(before, testing::Not(testing::HasSubstr("eacute")));

    // A program of the bare protocol, which reads the map when it hears of a change, and the script's own input box,
    // whose toolkit reads it in its own way.
    BackgroundProgram other{{BuiltPath("tests/other_program"), "--symbols"}};
    ASSERT_TRUE(other.waitForOutput("ready"));
    // é, €, ç, à, É and ü in the script's code page, Windows-1252.
    const ProgramResult typed =
        RunWithKxhost(InMain("AppActivate \"Other Program\"\n"
                             "SendKeys \"a\xE9\x80\xE7\xE0\xC9~\", 1\n"
                             "SendKeys \"\xE9"
                             "b\xE7{\xE0 2}~\"\n"
                             "Print InputBox(\"\")\n"
                             "AppActivate \"Other Program\"\n"
                             "SendKeys \"\xFC~\", 1"));
    EXPECT_EQ(typed.status, 0) << typed.errors;
    // The input box gets é, b, ç and, from {à 2}, two à. They are printed in UTF-8.
    EXPECT_EQ(typed.output,
              "\xC3\xA9"
              "b\xC3\xA7\xC3\xA0\xC3\xA0\n");
    EXPECT_TRUE(WaitUntil([&] { return other.output().ends_with("ff0d "); })) << other.output();
    // The symbols in hexadecimal: 61 for a, e9 for é, 20ac for €, and ff0d for Return. The second
    // ff0d ends the ü sent after the input box.
    EXPECT_EQ(other.output(), "ready\n61 e9 20ac e7 e0 c9 ff0d fc ff0d ");
    // A UTF-8 script means its characters, those that the code page lacks too, and not their bytes.
    const ProgramResult utf8 = RunWithKxhost(InMain("AppActivate \"Other Program\"\nSendKeys \"éČx😀~\", 1"));
    EXPECT_EQ(utf8.status, 0) << utf8.errors;
    EXPECT_TRUE(WaitUntil([&] { return other.output().ends_with("101f600 ff0d "); })) << other.output();
    // Characters beyond Latin-1 mostly have 1000000 plus their code point as X symbol: Č, U+010C,
    // is 100010c, and the emoji U+1F600 is 101f600.
    EXPECT_EQ(other.output(), "ready\n61 e9 20ac e7 e0 c9 ff0d fc ff0d e9 100010c 78 101f600 ff0d ");
    EXPECT_EQ(keyboard(), before);
}

// A signal that ends kxhost ends the script first, so that the instance gives the lent key back; one that kxhost was
// started with ignored stays ignored.
TEST(OtherPrograms, ASignalThatEndsKxhostWhileAKeyIsLentLeavesTheLayoutAsItWas) {
    const ScratchFolder folder;
    const VirtualDisplay display{VirtualDisplay::WindowManager::None};
    ASSERT_EQ(RunProgram({"setxkbmap", "us"}).status, 0);
    const auto keyboard = [] { return RunProgram({"xkbcomp", "-xkb", "-o", "-", std::getenv("DISPLAY")}).output; };
    const std::string before = keyboard();
    // é, in Windows-1252, typed again and again, so that the key stays lent until the end.
    const std::string script = folder.write("test.kxs", InMain("SendKeys \"\xE9\"\nDoEvents\nPrint \"lent\"\n"
                                                               "Do\nSendKeys \"\xE9\"\nDoEvents\nLoop"));
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // A program inherits which signals are ignored, so env first restores the default for the
        // four, whatever the test itself was started with.
        BackgroundProgram kxhost{{"env", "--default-signal=INT,TERM,HUP,QUIT", BuiltPath("bin/kxhost"), "run", script}};
        ASSERT_TRUE(kxhost.waitForOutput("lent")) << kxhost.errors();
        // Between two strokes the key may be empty for a moment.
        EXPECT_TRUE(WaitUntil([&] { return keyboard() != before; })) << "no key was lent";
        kill(kxhost.id(), signal);
        // 128 plus the signal's number, for instance 143 for SIGTERM, 15.
        EXPECT_EQ(kxhost.wait(), 128 + signal) << kxhost.errors();
        // Compared at once and not polled: the key has to be given back before the process is
        // gone.
        EXPECT_TRUE(keyboard() == before) << "the layout is not as it was";
    }

    // As nohup would start it: HUP and QUIT are ignored from the beginning, and TERM still has its
    // default.
    BackgroundProgram ignoring{
        {"env", "--default-signal=TERM", "--ignore-signal=HUP,QUIT", BuiltPath("bin/kxhost"), "run", script}};
    ASSERT_TRUE(ignoring.waitForOutput("lent")) << ignoring.errors();
    kill(ignoring.id(), SIGHUP);
    kill(ignoring.id(), SIGQUIT);
    // Time for the ignored signals to do harm, if they were going to. Only then does TERM end the
    // program.
    usleep(300'000);
    EXPECT_FALSE(ignoring.hasEnded());
    kill(ignoring.id(), SIGTERM);
    EXPECT_EQ(ignoring.wait(), 128 + SIGTERM);
    EXPECT_TRUE(keyboard() == before) << "the layout is not as it was";
}

TEST_F(DisplayTest, EveryCharacterOfTheCodePageIsTypedOnAUsKeyboardWhichIsAsBeforeAfterwards) {
    // More characters than the layout has spare keys, so that the keys are lent again.
    ASSERT_EQ(RunProgram({"setxkbmap", "us"}).status, 0);
    const auto keyboard = [] { return RunProgram({"xkbcomp", "-xkb", "-o", "-", std::getenv("DISPLAY")}).output; };
    const std::string before = keyboard();
    // The script builds two strings: the characters themselves, and the keys for them, in which
    // those with a meaning to SendKeys are put in braces. If the texts differ, it prints the code
    // of the first character that went wrong.
    start("' In Windows-1252: caf\xE9\n" + InMain(R"(
    Dim all As String, keys As String, typed As String, i As Integer, c As String
    For i = 32 To 255
        c = Chr$(i)
        ' Delete, and the bytes that the code page leaves unassigned, are no characters.
        If i <> 127 And InStr(Chr$(&H81) & Chr$(&H8D) & Chr$(&H8F) & Chr$(&H90) & Chr$(&H9D), c) = 0 Then
            all = all & c
            If InStr("+^%~(){}", c) Then keys = keys & "{" & c & "}" Else keys = keys & c
        End If
    Next
    SendKeys keys & "~"
    typed = InputBox("")
    Print typed = all; Len(typed)
    For i = 1 To Len(all)
        If Mid$(typed, i, 1) <> Mid$(all, i, 1) Then Print "first wrong:"; Asc(Mid$(all, i, 1)): Exit For
    Next)"));
    // The codes 32 to 255 are 224; without Delete and the five unassigned ones, 218 are left.
    EXPECT_EQ(finish(), "-1  218 \n");
    EXPECT_EQ(keyboard(), before);
}

TEST(OtherPrograms, AHostMayTakeTheKeysItself) {
    const ScratchFolder folder;
    const VirtualDisplay display{VirtualDisplay::WindowManager::None};
    EXPECT_EQ(RunProgram({BuiltPath("tests/polling_host"), "%f"}).output, "104:4012 104:2946 105:2946 101:4012 ");
}

TEST(NoDisplay, ScriptsGetTheirErrors) {
    const ScratchFolder folder;
    // The handler prints the error and resumes after the statement that failed, so the numbers
    // line up in order: 911 for the dialog and the two boxes, 5 for SendKeys and AppActivate. The
    // clipboard raises none and gives an empty text and zeros.
    const std::string script = InMain(R"(
    Begin Dialog Form 100, 40
        OKButton 4, 4, 40, 14
    End Dialog
    Dim d As Form
    On Error GoTo failed
    Dialog d
    MsgBox "a"
    a = InputBox("a")
    SendKeys "a", 1
    AppActivate "a"
    Clipboard.SetText "a"
    Print Clipboard.GetText(); Clipboard.GetFormat(1); Clipboard.Clear()
    Exit Sub
failed:
    Print Err;
    Resume Next)");
    const std::string printed = " 911  911  911  5  5  0  0 \n";
    EXPECT_EQ(RunWithKxhost(script).output, printed);
    // Nor does it help that the environment names displays which are not there.
    EXPECT_EQ(RunProgram({"env", "DISPLAY=unix:59999", "WAYLAND_DISPLAY=none", "QT_QPA_PLATFORM=xcb",
                          BuiltPath("bin/kxhost"), "run", "test.kxs"})
                  .output,
              printed);
}

/// `arguments` under `env`, with no display but what `settings` name.
ProgramResult RunWithout(std::vector<std::string> settings, const std::vector<std::string>& arguments) {
    // Put in front, so that env first removes the variables and then sets those in settings; a
    // case can thus name a DISPLAY of its own.
    settings.insert(settings.begin(), {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "KX_EDITOR"});
    settings.insert(settings.end(), arguments.begin(), arguments.end());
    return RunProgram(settings);
}

TEST(NoDisplay, APlatformThatShowsNothingIsNoneForWhatWaitsForAUser) {
    const ScratchFolder folder;
    folder.write("test.kxs", InMain(R"(
    Begin Dialog Form 100, 40
        OKButton 4, 4, 40, 14
    End Dialog
    Dim d As Form
    On Error Resume Next
    Dialog d
    Print Err
    MsgBox "a"
    Print Err
    Dim a As String
    a = InputBox("a")
    Print Err)"));
    // One line each for the dialog, the message box and the input box.
    const std::string kEach911 = " 911 \n 911 \n 911 \n";
    const std::string kxhost = BuiltPath("bin/kxhost");
    const std::string qtHost = BuiltPath("tests/toolkit_host");
    // The polling host has a loop of its own, and no toolkit of its own. The Qt host's own application goes where the
    // variable sends it; one that the host's own code sends offscreen keeps its boxes, as the in-process tests show.
    folder.write("end", "");
    const struct {
        std::vector<std::string> arguments;
        std::string printed;
    } hosts[] = {{{kxhost, "run", "test.kxs"}, kEach911},
                 {{BuiltPath("tests/polling_host"), "0", "test.kxs"}, kEach911},
                 {{qtHost, "qt", "test.kxs"}, kEach911 + "clicks 0\n"}};
    // Without a display, Qt takes the second choice of "xcb;offscreen".
    for (const std::string platform : {"offscreen", "minimal", "offscreen:fontconfig", "xcb;offscreen"}) {
        for (const auto& [host, printed] : hosts) {
            // A host that did open a box here would wait for ever, as nobody could answer it. The
            // time limit turns that into a failed status.
            std::vector<std::string> bounded{"timeout", "20"};
            bounded.insert(bounded.end(), host.begin(), host.end());
            const ProgramResult result = RunWithout({"QT_QPA_PLATFORM=" + platform}, bounded);
            EXPECT_EQ(result.status, 0) << platform << ' ' << host[0] << result.errors;
            EXPECT_EQ(result.output, printed) << platform << ' ' << host[0] << result.errors;
        }
    }
    // Nor does a display help, when the toolkit is told to draw where nobody sees.
    const VirtualDisplay display;
    // The display is there now, and a box on it could be answered, but the toolkit does not draw
    // on it; the errors have to be the same.
    EXPECT_EQ(RunProgram({"env", "QT_QPA_PLATFORM=offscreen", kxhost, "run", "test.kxs"}).output, kEach911);
    EXPECT_EQ(RunProgram({"env", "QT_QPA_PLATFORM=offscreen", "timeout", "20", qtHost, "qt", "test.kxs"}).output,
              kEach911 + "clicks 0\n");
}

TEST(NoDisplay, TheEditorsSaySoInsteadOfStarting) {
    const ScratchFolder folder;
    const std::string editor = BuiltPath("bin/KXED220E");
    const std::string dialogEditor = BuiltPath("bin/KXDG220E");
    const std::string kxhost = BuiltPath("bin/kxhost");
    const std::string kNone = "there is no display to show its window on\n";
    // The editors end with status 1 and kxhost with 2. The expected errors are just the beginning
    // of the real ones: where "usage:" is given, the whole usage text follows it.
    const struct {
        std::vector<std::string> settings, arguments;
        int status;
        std::string errors;
    } cases[] = {
        {{}, {editor, "--bogus"}, 1, "KXED220E: " + kNone + "usage: KXED220E"},
        {{}, {editor, "-!5"}, 1, "KXED220E: " + kNone},
        {{"QT_QPA_PLATFORM=offscreen"}, {editor}, 1, "KXED220E: " + kNone + "usage: KXED220E"},
        {{"DISPLAY=unix:59999", "QT_QPA_PLATFORM=xcb"}, {editor, "-!5"}, 1, "KXED220E: " + kNone},
        {{}, {dialogEditor, "--bogus"}, 1, "KXDG220E: " + kNone + "usage: KXDG220E"},
        {{"DISPLAY=unix:59999"}, {dialogEditor}, 1, "KXDG220E: " + kNone + "usage: KXDG220E"},
        {{}, {kxhost, "edit"}, 2, "kxhost: there is no display to show the editor on\n"},
        {{"QT_QPA_PLATFORM=offscreen"},
         {kxhost, "edit", "a.kxs"},
         2,
         "kxhost: there is no display to show the editor on\n"},
        {{"DISPLAY=unix:59999"}, {kxhost, "edit"}, 2, "kxhost: there is no display to show the editor on\n"},
    };
    for (const auto& each : cases) {
        const ProgramResult result = RunWithout(each.settings, each.arguments);
        EXPECT_EQ(result.status, each.status) << each.arguments[0] << ' ' << result.errors;
        // Compared by its beginning, while the standard output has to be empty, so that the
        // message goes to the error output alone.
        EXPECT_TRUE(result.errors.starts_with(each.errors)) << result.errors;
        EXPECT_EQ(result.output, "");
    }
    // The terminal's answers need no display either.
    EXPECT_EQ(RunWithout({}, {editor, "--help"}).status, 0);
    EXPECT_EQ(RunWithout({}, {dialogEditor, "--version"}).status, 0);
}

}  // namespace
}  // namespace kx::test
