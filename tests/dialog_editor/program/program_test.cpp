// The dialog editor as a program among others, on a display of its own.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <sstream>

#include "platform/process/companion.h"
#include "platform/text/utf8.h"
#include "tests/dialog_editor/designs.h"
#include "tests/support/locations.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/virtual_display.h"

namespace kx::dialog_editor {
namespace {

using test::BackgroundProgram;
using test::VirtualDisplay;
using test::WaitUntil;

constexpr std::string_view kTitle = "Varnel Dialog Editor";

/// Empty while the keyboard has not yet followed the window manager's choice.
std::string ActiveWindow() {
    const std::string chosen = VirtualDisplay::xdotool({"getactivewindow"});
    return chosen == VirtualDisplay::xdotool({"getwindowfocus"}) ? chosen : "";
}

/// The editor's questions have the same title as its main window.
void WaitForOtherThan(std::initializer_list<std::string> windows) {
    ASSERT_TRUE(WaitUntil([&] {
        const std::string active = ActiveWindow();
        return !active.empty() && std::find(windows.begin(), windows.end(), active) == windows.end();
    }));
}

void WaitFor(const std::string& window) {
    ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == window; }));
}

/// Presses keys in the editor until it asks a question, and answers Yes until `isDone`. On a busy machine a key can be
/// lost while the window manager starts up or moves the focus.
void InsistOn(const std::string& editor, std::string_view keys, const std::function<bool()>& isDone) {
    ASSERT_TRUE(WaitUntil([&] {
        if (isDone()) return true;
        const std::string active = ActiveWindow();
        if (!active.empty()) VirtualDisplay::press(active == editor ? keys : "alt+y");
        return false;
    }));
}

bool IsClosed() {
    return VirtualDisplay::findWindow(kTitle).empty();
}

class Program : public testing::Test {
protected:
    /// The whole design, as another program gets it from the clipboard.
    std::string copyDesign() {
        std::string text;
        // Keys are lost while the editor is still closing a question, and a repeated paste may have left another.
        EXPECT_TRUE(WaitUntil([&] {
            VirtualDisplay::press("alt+y alt+e s ctrl+c");
            text = VirtualDisplay::clipboard();
            return text.starts_with("\tBegin") && text.find("\t\tOKButton") != text.npos;
        }));
        return text;
    }

    const std::string program = test::BuiltPath("bin/KXDG220E");
    test::ScratchFolder folder;
    VirtualDisplay display;
};

TEST_F(Program, ADesignComesBackTheSameAndRunsAsDesigned) {
    CKxDlgDoc design{kOddMetrics};
    DesignEveryKind(design);
    design.dialog()->function = "Events";
    std::string text = platform::ToUtf8(WholeText(design));
    std::erase(text, '\r');

    // Without its first tab, so that the editor's copy can be told from it.
    display.setClipboard(text.substr(1));
    const BackgroundProgram editor{{program}};
    const std::string window = VirtualDisplay::waitForWindow(kTitle);
    ASSERT_TRUE(WaitUntil([&] {
        VirtualDisplay::press("ctrl+v");
        const std::string active = ActiveWindow();
        return !active.empty() && active != window;
    }));
    VirtualDisplay::press("Return");
    const std::string copied = copyDesign();
    ASSERT_EQ(copied, text);

    folder.write("run.kxs", R"(
Function Events(id As String, action As Integer, value As Long) As Integer
    Open "events.txt" For Append As #1
    If action = 1 Then Print #1, DlgText("button1") & DlgText("checkBox1") & DlgText("label1") & DlgListBoxArray("listBox1")
    If action = 4 Then Print #1, "entered " & id
    Close #1
    Events = (action = 2)
End Function
Sub Main
    Dim s As String
    s = "yz!"
)" + copied + R"(
    Dim d As UserDialog
    Dialog d
End Sub)");
    const std::string events = folder.write("events.txt", "");
    const BackgroundProgram host{{test::BuiltPath("bin/kxhost"), "run", "run.kxs"}};
    size_t seen = 0;
    const auto happens = [&](
                             const std::string& event, const std::function<void()>& provoke = [] {}) {
        const auto isLogged = [&] {
            provoke();
            return test::ReadFile(events).find(event, seen) != std::string::npos;
        };
        if (!WaitUntil(isLogged)) return testing::AssertionFailure() << test::ReadFile(events) << host.errors();
        seen = test::ReadFile(events).find(event, seen);
        return testing::AssertionSuccess();
    };
    ASSERT_TRUE(happens(R"("Go"a\newxyz40)"));
    const std::string running = VirtualDisplay::waitForWindow("Every Kind");

    // The dialog's size in pixels tells the size of its units.
    Size pixels;
    const std::string geometry = VirtualDisplay::xdotool({"getwindowgeometry", running});
    ASSERT_EQ(std::sscanf(geometry.substr(geometry.find("Geometry")).c_str(), "Geometry: %dx%d", &pixels.width,
                          &pixels.height),
              2);
    const Size units = design.dialog()->units().size();
    const auto click = [&](int x, int y) {
        VirtualDisplay::click(running, x * pixels.width / units.width, y * pixels.height / units.height);
    };
    for (const std::string name : {"textBox1", "listBox1", "comboBox1", "dropComboBox1", "checkBox1", "optionButton1",
                                   "cancelButton", "okButton", "button1", "dropListBox1"}) {
        const Rect place = Named(design, name).units();
        // A dialog takes no clicks until its function has returned, which is a moment after the log has its line.
        auto nextClick = std::chrono::steady_clock::now();
        const auto clickAgain = [&] {
            if (std::chrono::steady_clock::now() < nextClick) return;
            click(place.left + 3, place.top + 4);
            nextClick = std::chrono::steady_clock::now() + std::chrono::seconds{3};
        };
        ASSERT_TRUE(happens("entered " + name, clickAgain)) << name;
    }
}

TEST_F(Program, KeepsTheSavedDesignAliveUntilAnotherProgramTakesTheClipboard) {
    BackgroundProgram editor{{program}};
    const std::string window = VirtualDisplay::waitForWindow(kTitle);
    VirtualDisplay::press("Tab Delete");
    InsistOn(window, "alt+F4", IsClosed);
    EXPECT_THAT(VirtualDisplay::clipboard(), testing::HasSubstr("\"Dialog Box\"\n\t\tCancelButton"));
    EXPECT_FALSE(editor.hasEnded());
    display.setClipboard("something else");
    EXPECT_EQ(editor.wait(), 0);
}

TEST_F(Program, LivesThroughTheSignalForAFileThatOutgrowsTheLimitOnFileSizes) {
    // Even when it is started with the signal's default, a write past the limit fails instead of ending the editor.
    BackgroundProgram editor{{"env", "--default-signal=XFSZ", program}};
    const std::string window = VirtualDisplay::waitForWindow(kTitle);
    ASSERT_EQ(kill(editor.id(), SIGXFSZ), 0);
    InsistOn(window, "alt+F4", IsClosed);
    display.setClipboard("something else");
    EXPECT_EQ(editor.wait(), 0) << editor.errors();
}

TEST_F(Program, IsRaisedWhileItsWindowIsOpenAndStartedAnewAfterwards) {
    platform::Companion companion;
    ASSERT_TRUE(companion.startOrRaise({program, "kx.hlp"}));
    const std::string window = VirtualDisplay::waitForWindow(kTitle);
    VirtualDisplay::xdotool({"windowminimize", "--sync", window});
    ASSERT_TRUE(companion.startOrRaise({"/no/such/program"}));
    WaitFor(window);

    // It stays for the sake of its clipboard text, but that must not count.
    InsistOn(window, "ctrl+c alt+F4", IsClosed);
    ASSERT_TRUE(companion.startOrRaise({program, "kx.hlp"}));
    EXPECT_NE(VirtualDisplay::waitForWindow(kTitle), window);
}

TEST_F(Program, IsStartedAndThenRaisedByTheScriptEditor) {
    const BackgroundProgram host{{test::BuiltPath("bin/kxhost"), "edit"}};
    const std::string scriptEditor = VirtualDisplay::waitForWindow(".*Varnel Basic Editor");
    VirtualDisplay::press("alt+e l");
    const std::string window = VirtualDisplay::waitForWindow(kTitle);
    VirtualDisplay::xdotool({"windowactivate", scriptEditor});
    WaitFor(scriptEditor);
    VirtualDisplay::press("alt+e l");
    WaitFor(window);
}

TEST_F(Program, ADesignCanBeDraggedIntoAnotherEditor) {
    const BackgroundProgram second{{program}};
    const std::string target = VirtualDisplay::waitForWindow(kTitle);
    VirtualDisplay::xdotool({"windowmove", target, "0", "0"});
    const BackgroundProgram first{{program}};
    WaitForOtherThan({target});
    const std::string source = VirtualDisplay::xdotool({"getactivewindow"});
    VirtualDisplay::xdotool({"windowmove", "--sync", source, "300", "380"});
    VirtualDisplay::press("alt+c l");

    const auto question = [&] {
        std::istringstream windows{VirtualDisplay::xdotool({"search", "--onlyvisible", "--name", std::string{kTitle}})};
        std::string window;
        while (windows >> window) {
            if (window != source && window != target) return window;
        }
        return std::string{};
    };
    // A drop that comes before the target has answered the drag is lost without a trace, so it may take several.
    ASSERT_TRUE(WaitUntil([&] {
        VirtualDisplay::xdotool({"mousemove", "--window", source, "60", "220", "mousedown", "1"});
        for (int step = 0; step < 8; ++step) VirtualDisplay::xdotool({"mousemove_relative", "--", "0", "-50"});
        VirtualDisplay::xdotool({"mouseup", "1"});
        return !question().empty();
    }));
    VirtualDisplay::xdotool({"windowactivate", "--sync", question()});
    VirtualDisplay::press("Return");
    ASSERT_TRUE(WaitUntil([&] { return question().empty(); }));
    VirtualDisplay::xdotool({"windowactivate", "--sync", target});
    WaitFor(target);
    EXPECT_THAT(copyDesign(), testing::HasSubstr(".label1\n"));
}

}  // namespace
}  // namespace kx::dialog_editor
