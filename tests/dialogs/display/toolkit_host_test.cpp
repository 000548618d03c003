// Scripts run by a host with a toolkit and an event loop of its own, on a display of their own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/locations.h"
#include "tests/support/program.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/virtual_display.h"

namespace kx::test {
namespace {

/// The host's timer and a click first while the script calls DoEvents, before any box; then, after a box, while it
/// loops without.
const char* const kScript = R"(
Sub Main
    Dim ticks As Long, clicks As Long
    ticks = HostTicks(): clicks = HostClicks()
    Open "first" For Output As 1: Close 1
    Do: DoEvents: Loop While Dir$("go") = ""
    Print "DoEvents:"; Sgn(HostTicks() - ticks); HostClicks() - clicks
    MsgBox "Shown", 0, "Box"
    ticks = HostTicks(): clicks = HostClicks()
    Open "second" For Output As 1: Close 1
    Do: Loop While Dir$("go again") = ""
    Print "No DoEvents:"; HostTicks() - ticks; HostClicks() - clicks
End Sub
)";

/// Each click while a run waits in DoEvents starts the script again, from the click's handler, down to the deepest run
/// that a client allows, where a click is only counted.
const char* const kNestingScript = R"(
Sub Main
    Dim ticks As Long, clicks As Long, depth As Integer
    depth = HostDepth()
    ticks = HostTicks(): clicks = HostClicks()
    Open "ready" & depth For Output As 1: Close 1
    Do: DoEvents: Loop While Dir$("go" & depth) = ""
    Print "Depth"; depth; Sgn(HostTicks() - ticks); HostClicks() - clicks
End Sub
)";
constexpr int kDeepestNesting = 5;

/// Clicks at each depth once it waits, then lets the runs end from the innermost out, each once it has had the timer;
/// and gives what the host should have printed, with `afterEachRun` after each run's own line.
std::string ClickThroughNestedRuns(const ScratchFolder& folder, BackgroundProgram& host,
                                   const std::function<void()>& click, const std::string& afterEachRun = "") {
    std::string expected;
    for (int depth = 1; depth <= kDeepestNesting; ++depth) {
        if (!WaitUntil([&] { return folder.has("ready" + std::to_string(depth)); })) {
            ADD_FAILURE() << "no run at depth " << depth << ": " << host.output() << host.errors();
            return expected;
        }
        click();
        expected += "click while the script runs\n";
    }
    for (int depth = kDeepestNesting; depth >= 1; --depth) {
        usleep(100'000);
        folder.write("go" + std::to_string(depth), "");
        // Each has had the clicks made while it and those inside it ran.
        const std::string line =
            "Depth " + std::to_string(depth) + "  1  " + std::to_string(kDeepestNesting + 1 - depth) + " \n";
        EXPECT_TRUE(host.waitForOutput(line)) << host.output();
        expected += line + afterEachRun;
    }
    return expected;
}

/// The window at the top of the tree that holds `window`, as the window manager's frame around it is; in decimal, as
/// xdotool names windows.
std::string FrameOf(const std::string& window) {
    std::string frame = window;
    for (;;) {
        const std::string tree = RunProgram({"xwininfo", "-tree", "-id", frame}).output;
        const std::string_view label = "Parent window id: ";
        const size_t at = tree.find(label);
        if (at == tree.npos) return frame;
        const std::string line = tree.substr(at, tree.find('\n', at) - at);
        if (line.find("(the root window)") != line.npos) return frame;
        const unsigned long parent = std::stoul(line.substr(label.size()), nullptr, 16);
        // The root's parent would be 0, for which xwininfo has the user pick a window.
        if (parent == 0) return frame;
        frame = std::to_string(parent);
    }
}

class ToolkitHostTest : public testing::TestWithParam<const char*> {
protected:
    void click() {
        if (std::string_view{GetParam()} == "qt") {
            // Once a box has gone, and the window manager has seen it go. A box is centred on the window, which has
            // the keyboard back as soon as the box has gone; the window manager takes the box's frame away in its own
            // time, and until then the frame would take the click.
            const std::string window = VirtualDisplay::waitForWindow("Toolkit Host");
            const std::string frame = FrameOf(window);
            EXPECT_TRUE(WaitUntil([&] {
                VirtualDisplay::xdotool({"mousemove", "--window", window, "100", "50"});
                return VirtualDisplay::xdotool({"getmouselocation", "--shell"}).ends_with("\nWINDOW=" + frame);
            })) << "the window stayed covered";
            VirtualDisplay::click(window, 100, 50);
        } else {
            const int pipe = open("clicks", O_WRONLY | O_NONBLOCK);
            ASSERT_EQ(write(pipe, "x", 1), 1);
            close(pipe);
        }
    }

    /// Clicks once the script has written `ready`, and lets it go on once the click has had time to arrive.
    void clickWhenReady(const std::string& ready, const std::string& go) {
        ASSERT_TRUE(WaitUntil([&] { return folder.has(ready); }));
        click();
        usleep(300'000);
        folder.write(go, "");
    }

    ScratchFolder folder;
    VirtualDisplay display;
};

TEST_P(ToolkitHostTest, ItsEventsAreHandledInDoEventsAndBoxesAndNeverBetweenStatements) {
    BackgroundProgram host{{BuiltPath("tests/toolkit_host"), GetParam(), folder.write("test.kxs", kScript)}};
    if (std::string_view{GetParam()} == "qt") VirtualDisplay::waitForWindow("Toolkit Host");
    clickWhenReady("first", "go");
    VirtualDisplay::waitForWindow("Box");
    VirtualDisplay::press("Return");
    clickWhenReady("second", "go again");
    EXPECT_TRUE(host.waitForOutput("click after it"));
    folder.write("end", "");
    EXPECT_EQ(host.wait(), 0) << host.errors();
    EXPECT_EQ(host.output(),
              "click while the script runs\nDoEvents: 1  1 \nNo DoEvents: 0  0 \nclick after it\nclicks 2\n");
}

TEST_P(ToolkitHostTest, ARunThatAHandlerStartsInDoEventsHasItsOwnDoEventsHandleTheHostsEventsAtEveryDepth) {
    const std::string script = folder.write("test.kxs", kNestingScript);
    BackgroundProgram host{{BuiltPath("tests/toolkit_host"), GetParam(), "--nest", script}};
    if (std::string_view{GetParam()} == "qt") VirtualDisplay::waitForWindow("Toolkit Host");
    const std::string expected = ClickThroughNestedRuns(folder, host, [&] { click(); });
    folder.write("end", "");
    EXPECT_EQ(host.wait(), 0) << host.errors();
    EXPECT_EQ(host.output(), expected + "clicks 5\n");
}

INSTANTIATE_TEST_SUITE_P(Toolkits, ToolkitHostTest, testing::Values("qt", "glib", "pump"));

/// Python, to which the library can be loaded: with the sanitizer's runtime first when the library has one.
std::vector<std::string> Python() {
    std::vector<std::string> python{"/usr/bin/python3"};
#ifdef __SANITIZE_ADDRESS__
    std::ifstream maps{"/proc/self/maps"};
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/libasan.so") == line.npos) continue;
        // Python's own memory is not ours to check.
        python.insert(python.begin(),
                      {"env", "LD_PRELOAD=" + line.substr(line.find('/')), "ASAN_OPTIONS=detect_leaks=0"});
        break;
    }
#endif
    return python;
}

TEST(QtHost, ADialogIsRepaintedWhileItsFunctionLoops) {
    const ScratchFolder folder;
    const VirtualDisplay display;
    const std::string script = folder.write("test.kxs", R"(
Function Events(control As String, action As Integer, value As Long) As Integer
    Dim paints As Long, steps As Long, t As Single
    If action <> 5 Then Exit Function
    ' A dialog is idle only once it is on the screen, and so painted.
    Print "painted:"; Sgn(DialogPaints())
    ' The loop ends at the first repaint, or after ten seconds without one.
    paints = DialogPaints(): t = Timer
    Do While Timer < t + 10 And DialogPaints() = paints
        steps = steps + 1: DlgText "status", "step " & steps
    Loop
    Print "repainted:"; Sgn(DialogPaints() - paints)
    DlgEnd 0
End Function
Sub Main
    Begin Dialog Form 200, 100, "Progress", .Events
        Text 4, 30, 150, 12, "waiting", .status
        CancelButton 4, 76, 60, 14
    End Dialog
    Dim d As Form
    Print Dialog(d)
End Sub
)");
    folder.write("end", "");
    BackgroundProgram host{{BuiltPath("tests/toolkit_host"), "qt", script}};
    EXPECT_EQ(host.wait(), 0) << host.errors();
    EXPECT_EQ(host.output(), "painted: 1 \nrepainted: 1 \n 0 \nclicks 0\n");
}

TEST(QtHost, ThatClosesItsWindowWhileABoxIsUpEndsOnceTheBoxHasGone) {
    const ScratchFolder folder;
    const VirtualDisplay display;
    const std::string script = folder.write("test.kxs", R"(
Sub Main
    MsgBox "Shown", 0, "Box"
    Print "after the box"
End Sub
)");
    BackgroundProgram host{{BuiltPath("tests/toolkit_host"), "qt", script}};
    VirtualDisplay::waitForWindow("Box");
    // The host's own code closes the window that owns the box; the box stays.
    folder.write("close", "");
    EXPECT_TRUE(WaitUntil([] { return VirtualDisplay::findWindow("Toolkit Host").empty(); }));
    EXPECT_FALSE(VirtualDisplay::findWindow("Box").empty());
    EXPECT_FALSE(host.hasEnded());
    VirtualDisplay::press("Return");
    EXPECT_EQ(host.wait(), 0) << host.errors();
    EXPECT_EQ(host.output(), "after the box\nclicks 0\n");
}

/// What a pager does and sees: it asks the window manager to close windows, and hears every program that asks it to
/// bring a window forward.
class Pager {
public:
    Pager() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        // Requests to the window manager are sent to the root with one of these, or with both.
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
        closeWindow_ = atom("_NET_CLOSE_WINDOW");
        activeWindow_ = atom("_NET_ACTIVE_WINDOW");
    }
    ~Pager() { xcb_disconnect(connection_); }
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    /// Asks the window manager to close `window`, as its close button does, and returns once the request is with it.
    void close(const std::string& window) {
        constexpr uint32_t kFromPager = 2;
        const xcb_client_message_event_t request{.response_type = XCB_CLIENT_MESSAGE,
                                                 .format = 32,
                                                 .window = static_cast<xcb_window_t>(std::stoul(window)),
                                                 .type = closeWindow_,
                                                 .data = {.data32 = {XCB_CURRENT_TIME, kFromPager}}};
        xcb_send_event(connection_, false, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
        // A busy server that finds a client gone before it has read all that the client wrote drops the rest, this
        // request too; it has read it once it answers a later one.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        isAwaitingClose_ = true;
        broughtForward_.clear();
    }

    /// Whether a program has asked the window manager to bring `window` forward since the last close reached it.
    bool sawBroughtForward(const std::string& window) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                // The close comes back to us too, after whatever had been asked before it.
                if (message->type == closeWindow_) isAwaitingClose_ = false;
                if (message->type == activeWindow_ && !isAwaitingClose_) broughtForward_.insert(message->window);
            }
            std::free(event);
        }
        return broughtForward_.contains(static_cast<xcb_window_t>(std::stoul(window)));
    }

private:
    xcb_atom_t atom(std::string_view name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, false, static_cast<uint16_t>(name.size()), name.data()), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_atom_t closeWindow_;
    xcb_atom_t activeWindow_;
    bool isAwaitingClose_ = false;
    std::set<xcb_window_t> broughtForward_;
};

TEST(ToolkitHosts, TheUserCannotCloseTheWindowUnderABoxButCanOnceItHasGone) {
    struct Host {
        std::vector<std::string> arguments;
        std::string title;
    };
    std::vector<std::string> gtk = Python();
    gtk.insert(gtk.end(), {SourcePath("tests/dialogs/gtk_host/host.py"), BuiltPath("lib/libKX220E.so")});
    for (const Host& kind : {Host{{BuiltPath("tests/toolkit_host"), "qt"}, "Toolkit Host"}, Host{gtk, "Gtk Host"}}) {
        const ScratchFolder folder;
        const VirtualDisplay display;
        Pager pager;
        std::vector<std::string> arguments = kind.arguments;
        arguments.push_back(
            folder.write("test.kxs", "Sub Main\n    MsgBox \"Shown\", 0, \"Box\"\n    Print \"after\"\nEnd Sub\n"));
        BackgroundProgram host{arguments};
        const std::string box = VirtualDisplay::waitForWindow("Box");
        const std::string window = VirtualDisplay::findWindow(kind.title);
        ASSERT_FALSE(window.empty()) << kind.title;
        pager.close(window);
        // The close is refused and the box brought forward instead, or the window goes.
        EXPECT_TRUE(WaitUntil([&] {
            return pager.sawBroughtForward(box) || VirtualDisplay::findWindow(kind.title).empty();
        })) << kind.title;
        EXPECT_EQ(VirtualDisplay::findWindow(kind.title), window) << kind.title;
        EXPECT_EQ(VirtualDisplay::waitForWindow("Box"), box) << kind.title;
        VirtualDisplay::press("Return");
        ASSERT_TRUE(host.waitForOutput("after\n")) << kind.title << host.errors();
        pager.close(window);
        EXPECT_TRUE(WaitUntil([&] { return VirtualDisplay::findWindow(kind.title).empty(); })) << kind.title;
        folder.write("end", "");
        EXPECT_EQ(host.wait(), 0) << kind.title << host.errors();
    }
}

TEST(GtkHost, ItsWindowWaitsForEachBoxAndItsEventsAreHandledInDoEventsInEveryRun) {
    const ScratchFolder folder;
    const VirtualDisplay display;
    const std::string script = folder.write("test.kxs", R"(
Sub Main
    Dim ticks As Long, clicks As Long
    ticks = HostTicks(): clicks = HostClicks()
    Open "first" For Output As 1: Close 1
    Do: DoEvents: Loop While Dir$("go") = ""
    Print "DoEvents:"; Sgn(HostTicks() - ticks); HostClicks() - clicks
    clicks = HostClicks()
    Print MsgBox("Sure?", 4, "Box"); HostClicks() - clicks
    ticks = HostTicks(): clicks = HostClicks()
    Open "second" For Output As 1: Close 1
    Do: Loop While Dir$("go again") = ""
    Print "No DoEvents:"; HostTicks() - ticks; HostClicks() - clicks
    Print InputBox("Name?", "Input") & "|"
    Kill "first": Kill "go": Kill "second": Kill "go again"
End Sub
)");
    std::vector<std::string> arguments = Python();
    arguments.insert(arguments.end(),
                     {SourcePath("tests/dialogs/gtk_host/host.py"), BuiltPath("lib/libKX220E.so"), script, script});
    BackgroundProgram host{arguments};
    // Its button fills its window; the box is centred on it, so clicks go to a corner.
    const auto click = [] { VirtualDisplay::click(VirtualDisplay::findWindow("Gtk Host"), 10, 10); };
    const auto clickWhenReady = [&](const std::string& ready, const std::string& go) {
        ASSERT_TRUE(WaitUntil([&] { return folder.has(ready); })) << host.errors();
        click();
        usleep(300'000);
        folder.write(go, "");
    };
    const auto runs = [&] {
        const std::string output = host.output();
        int count = 0;
        for (size_t at = output.find("ran\n"); at != output.npos; at = output.find("ran\n", at + 1)) ++count;
        return count;
    };
    for (int run = 0; run < 2; ++run) {
        ASSERT_NO_FATAL_FAILURE(clickWhenReady("first", "go"));
        VirtualDisplay::waitForWindow("Box");
        for (int i = 0; i < 3; ++i) click();
        VirtualDisplay::waitForWindow("Box");
        VirtualDisplay::press("n");
        ASSERT_NO_FATAL_FAILURE(clickWhenReady("second", "go again"));
        VirtualDisplay::waitForWindow("Input");
        VirtualDisplay::press("q Return");
        ASSERT_TRUE(WaitUntil([&] { return runs() > run; })) << host.output() << host.errors();
    }
    folder.write("end", "");
    EXPECT_EQ(host.wait(), 0) << host.errors();
    // The click in the plain loop is handled once the input box waits.
    const std::string run =
        "click while the script runs\nDoEvents: 1  1 \n 7  0 \nNo DoEvents: 0  0 \nclick while the script "
        "runs\nq|\nran\n";
    EXPECT_EQ(host.output(), run + run + "clicks 4\n");
}

TEST(GtkHost, ARunThatItsButtonStartsInDoEventsHasItsOwnDoEventsHandleItsEventsAtEveryDepth) {
    const ScratchFolder folder;
    const VirtualDisplay display;
    // A box first, so that the runs share the loop with the library's own application.
    const std::string box = folder.write("box.kxs", "Sub Main\n    MsgBox \"Shown\", 0, \"Box\"\nEnd Sub\n");
    const std::string script = folder.write("test.kxs", kNestingScript);
    std::vector<std::string> arguments = Python();
    arguments.insert(arguments.end(), {SourcePath("tests/dialogs/gtk_host/host.py"), "--nest",
                                       BuiltPath("lib/libKX220E.so"), box, script});
    BackgroundProgram host{arguments};
    VirtualDisplay::waitForWindow("Box");
    VirtualDisplay::press("Return");
    const std::string expected = ClickThroughNestedRuns(
        folder, host, [] { VirtualDisplay::click(VirtualDisplay::waitForWindow("Gtk Host"), 10, 10); }, "ran\n");
    folder.write("end", "");
    EXPECT_EQ(host.wait(), 0) << host.errors();
    EXPECT_EQ(host.output(), "ran\n" + expected + "clicks 5\n");
}

/// The processes that `parent` has started and not yet reaped, running or ended.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator{"/proc"}) {
        std::string status;
        std::getline(std::ifstream{entry.path() / "stat"}, status);
        const size_t nameEnd = status.rfind(')');
        pid_t itsParent = 0;
        if (nameEnd != status.npos && std::sscanf(status.c_str() + nameEnd + 1, " %*c %d", &itsParent) == 1 &&
            itsParent == parent)
            children.push_back(std::stoi(entry.path().filename()));
    }
    return children;
}

TEST(QtHost, WhatItsScriptsStartAndItsEditorAreReapedWhileItsLoopRuns) {
    const ScratchFolder folder;
    const VirtualDisplay display;
    // The editor ends when its client does, and the program that the script starts once the script has ended.
    const std::string plan =
        "announce 7\nnext => starting test.kxs\nnext => finished\nawait => request 6\nannounce 0\n";
    folder.write("plan", plan);
    const std::string script = folder.write("test.kxs", R"(
Sub Main
    Dim t As Single
    Print Sgn(Shell("sleep 1.5"))
    t = Timer
    Do While Timer < t + 0.5: DoEvents: Loop
End Sub
)");
    BackgroundProgram host{{"env", "KX_EDITOR=" + BuiltPath("tests/windowless_editor"), BuiltPath("tests/toolkit_host"),
                            "qt", "--edit", script}};
    ASSERT_TRUE(host.waitForOutput(" 1 \n"));
    ASSERT_TRUE(WaitUntil([&] { return folder.has("transcript") && folder.read("transcript") == plan; }));
    EXPECT_FALSE(ChildrenOf(host.id()).empty());
    // Only the host's own loop runs now.
    EXPECT_TRUE(WaitUntil([&] { return ChildrenOf(host.id()).empty(); }));
    EXPECT_FALSE(host.hasEnded());
    folder.write("end", "");
    EXPECT_EQ(host.wait(), 0) << host.errors();
    EXPECT_EQ(host.output(), " 1 \nclicks 0\n");
}

}  // namespace
}  // namespace kx::test
