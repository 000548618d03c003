// A dialog keeps the user's input from its owner whatever toolkit made the owner's window. Here the owner is a bare X
// window of the test's own, or a GTK program's, which count the clicks and keys that reach them. The host is another
// program: one without a toolkit that resumes its script from its own loop, or a Qt program that runs its script inside
// its loop.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "tests/support/locations.h"
#include "tests/support/program.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/virtual_display.h"

namespace kx::test {
namespace {

struct Heard {
    int clicks = 0;
    int keys = 0;

    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const Heard& heard) {
    return stream << heard.clicks << " clicks, " << heard.keys << " keys";
}

/// The host's window, which the test makes on a connection of its own, or a GTK program makes, and what has reached it.
class HostWindow {
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 400;

    explicit HostWindow(bool isGtk) : connection_(xcb_connect(nullptr, nullptr)) {
        EXPECT_EQ(xcb_connection_has_error(connection_), 0);
        if (isGtk) {
            toolkit_.emplace(
                std::vector<std::string>{"/usr/bin/python3", SourcePath("tests/dialogs/gtk_owner/owner.py")});
            EXPECT_TRUE(toolkit_->waitForOutput("\n")) << toolkit_->errors();
            window_ = static_cast<xcb_window_t>(std::strtoul(toolkit_->output().c_str(), nullptr, 10));
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, kWidth, kHeight, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        static constexpr char kTitle[] = "Owner";
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof kTitle - 1, kTitle);
        xcb_map_window(connection_, window_);
        sync();
    }
    ~HostWindow() { xcb_disconnect(connection_); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    std::string id() const { return std::to_string(window_); }
    std::string log() const { return toolkit_ ? toolkit_->output() : ""; }

    /// All that has reached it so far.
    Heard heard() {
        if (toolkit_) {
            std::istringstream lines{toolkit_->output()};
            Heard heard;
            for (std::string line; std::getline(lines, line);) {
                heard.clicks += line == "click";
                heard.keys += line == "key";
            }
            return heard;
        }
        // The reply comes after every event that the server had sent us before it.
        sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const uint8_t type = event->response_type & 0x7F;
            heard_.clicks += type == XCB_BUTTON_PRESS;
            heard_.keys += type == XCB_KEY_PRESS;
            std::free(event);
        }
        return heard_;
    }

    /// As a program may do at any time; returns once the server has done it.
    void takeKeyboard() {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        sync();
    }

    void destroy() {
        if (toolkit_) return toolkit_.reset();
        xcb_destroy_window(connection_, window_);
        sync();
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    xcb_connection_t* connection_;
    xcb_window_t window_ = XCB_NONE;
    std::optional<BackgroundProgram> toolkit_;
    Heard heard_;
};

std::string InMain(const std::string& statements) {
    return "Sub Main\n" + statements + "\nEnd Sub\n";
}

/// Lets the script end once the test has seen the owner take input again.
const std::string kWaitsForTheTest = R"(
    Open "closed" For Output As 1: Close 1
    Do While Dir$("done") = "": Loop)";

struct Setting {
    const char* host;
    bool isQt;
    bool isGtkOwner;
};

class ForeignOwnerTest : public testing::TestWithParam<Setting> {
protected:
    ForeignOwnerTest() { VirtualDisplay::xdotool({"windowmove", "--sync", owner.id(), "100", "100"}); }

    /// Runs the scripts in turn, halting each that fails.
    void start(const std::string& source, const std::string& then = {}) {
        std::vector<std::string> arguments{BuiltPath(GetParam().host)};
        if (GetParam().isQt) {
            arguments.insert(arguments.end(), {"qt", "--owner"});
            // It ends once its scripts have.
            folder.write("end", "");
        }
        arguments.push_back(owner.id());
        arguments.push_back(folder.write("test.kxs", source));
        if (!then.empty()) arguments.push_back(folder.write("then.kxs", then));
        host.emplace(arguments);
    }

    /// Once `dialog` is up, clicks all round the owner, with each button, and gives it the keyboard and a key
    /// meanwhile; then checks that `dialog` has the keyboard, as it must at once when the owner gets it.
    void tryOwner(const std::string& dialog) {
        VirtualDisplay::waitForWindow(dialog);
        const int right = HostWindow::kWidth - 10;
        const int bottom = HostWindow::kHeight - 10;
        const struct {
            int x, y;
            const char* button;
        } clicks[] = {{10, 10, "1"},  {right, 10, "1"}, {10, bottom, "1"},  {right, bottom, "1"},
                      {300, 10, "3"}, {10, 200, "2"},   {300, bottom, "1"}, {right, 200, "1"}};
        for (const auto& [x, y, button] : clicks) {
            VirtualDisplay::xdotool(
                {"mousemove", "--window", owner.id(), std::to_string(x), std::to_string(y), "click", button});
        }
        owner.takeKeyboard();
        // The pointer lies over the owner, so keys would reach it now even before the dialog takes them back. This one
        // does nothing in a dialog.
        VirtualDisplay::press("shift");
        VirtualDisplay::xdotool({"click", "--repeat", "2", "1"});
        VirtualDisplay::waitForWindow(dialog);
    }

    /// Nothing of `tryOwner` has reached the owner, and a click and a key reach it now.
    void expectOwnerTakesInput() {
        ASSERT_TRUE(WaitUntil([&] { return folder.has("closed"); })) << host->errors();
        VirtualDisplay::click(owner.id(), 300, 200);
        owner.takeKeyboard();
        VirtualDisplay::press("k");
        // Each device delivers in order, so what was held back would have come before these.
        EXPECT_TRUE(WaitUntil([&] { return owner.heard().clicks >= 1 && owner.heard().keys >= 1; }));
        EXPECT_EQ(owner.heard(), (Heard{1, 1})) << owner.log();
        folder.write("done", "");
    }

    std::string finish(int status = 0) {
        EXPECT_EQ(host->wait(), status) << host->errors();
        EXPECT_EQ(host->errors().find("XCB error"), std::string::npos) << host->errors();
        return host->output();
    }

    ScratchFolder folder;
    VirtualDisplay display;
    HostWindow owner{GetParam().isGtkOwner};
    std::optional<BackgroundProgram> host;
};

TEST_P(ForeignOwnerTest, ClicksAndKeysWaitForEachBox) {
    start(
        InMain("Print MsgBox(\"Sure?\", 4, \"Box\")\nPrint InputBox(\"Name?\", \"Input\") & \"|\"" + kWaitsForTheTest));
    tryOwner("Box");
    VirtualDisplay::press("n");
    tryOwner("Input");
    VirtualDisplay::press("a Return");
    expectOwnerTakesInput();
    EXPECT_EQ(finish(), " 7 \na|\n");
}

TEST_P(ForeignOwnerTest, NestedDialogsKeepTheOwnerFromInputUntilTheLastHasGone) {
    start(R"(
Function Events(control As String, action As Integer, value As Long) As Integer
    If action = 2 And control = "ask" Then Print MsgBox("Sure?", 4, "Inner"): Events = 1
End Function
)" + InMain(R"(
    Begin Dialog Form 160, 60, "Outer", .Events
        PushButton 4, 4, 60, 14, "&Ask", .ask
        CancelButton 4, 30, 60, 14
    End Dialog
    Dim d As Form
    Print Dialog(d))" +
            kWaitsForTheTest));
    tryOwner("Outer");
    VirtualDisplay::press("alt+a");
    // The owner's keyboard goes to the box in front, not to the dialog that opened it.
    tryOwner("Inner");
    VirtualDisplay::press("n");
    tryOwner("Outer");
    VirtualDisplay::press("Escape");
    expectOwnerTakesInput();
    EXPECT_EQ(finish(), " 7 \n 0 \n");
}

TEST_P(ForeignOwnerTest, TheOwnerTakesInputAgainWhenItsDialogEndsInAnError) {
    start(R"(
Function Events(control As String, action As Integer, value As Long) As Integer
    If action = 2 Then Error 11
End Function
)" + InMain(R"(
    Begin Dialog Form 160, 60, "Failing", .Events
        OKButton 4, 4, 60, 14
    End Dialog
    Dim d As Form
    Dialog d
    Print "went on")"),
          InMain(kWaitsForTheTest));
    tryOwner("Failing");
    VirtualDisplay::press("Return");
    expectOwnerTakesInput();
    EXPECT_EQ(finish(1), "");
}

TEST_P(ForeignOwnerTest, AnOwnerThatGoesWhileItsBoxIsUpHarmsNeitherTheBoxNorTheHost) {
    start(InMain(R"(Print MsgBox("Sure?", 4, "Box"); MsgBox("Again?", 4, "Again"))"));
    VirtualDisplay::waitForWindow("Box");
    owner.destroy();
    VirtualDisplay::waitForWindow("Box");
    VirtualDisplay::press("n");
    VirtualDisplay::waitForWindow("Again");
    VirtualDisplay::press("y");
    EXPECT_EQ(finish(), " 7  6 \n");
}

INSTANTIATE_TEST_SUITE_P(Hosts, ForeignOwnerTest,
                         testing::Values(Setting{"tests/polling_host", false, false},
                                         Setting{"tests/toolkit_host", true, false},
                                         Setting{"tests/polling_host", false, true},
                                         Setting{"tests/toolkit_host", true, true}),
                         [](const testing::TestParamInfo<Setting>& setting) {
                             return std::string{setting.param.isQt ? "QtLoop" : "NoToolkit"} +
                                    (setting.param.isGtkOwner ? "OverGtk" : "OverBareWindow");
                         });

}  // namespace
}  // namespace kx::test
