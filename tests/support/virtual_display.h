// A screen of a test's own, with real keyboard and mouse events, for what an offscreen toolkit cannot show.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/descriptor.h"

namespace kx::test {

/// Asks `condition` again and again until it holds; false after a time that even a crowded machine does not need.
[[nodiscard]] bool WaitUntil(const std::function<bool()>& condition);

/// A program that runs beside the test. It is ended with this object, and with the test's process at the latest.
class BackgroundProgram {
public:
    /// Starts `arguments[0]`, looked up in PATH.
    explicit BackgroundProgram(const std::vector<std::string>& arguments);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    int id() const { return id_; }

    /// What it has written so far to its standard output, and to its standard error.
    std::string output() const;
    std::string errors() const;
    [[nodiscard]] bool waitForOutput(std::string_view text);

    bool hasEnded();
    /// Its exit status, or 128 plus the signal that ended it; -1 if it would not end.
    int wait();

private:
    platform::Descriptor output_;
    platform::Descriptor errors_;
    int id_ = -1;
    std::optional<int> status_;
};

/// Xvfb, 1280 by 1024, with openbox. While it lives DISPLAY names it and Qt programs use it.
class VirtualDisplay {
public:
    enum class WindowManager { Openbox, None };

    explicit VirtualDisplay(WindowManager manager = WindowManager::Openbox);
    ~VirtualDisplay();

    /// Runs xdotool and gives what it printed, without the last line feed.
    static std::string xdotool(std::vector<std::string> arguments);

    /// The id of a visible window whose whole title matches the regular expression; empty if there is none now.
    static std::string findWindow(std::string_view title);
    /// Waits until such a window has the keyboard and gives its id. Fails the test if none gets it.
    static std::string waitForWindow(std::string_view title);

    /// Presses keys, named as xdotool names them, with blanks between them: "Tab alt+f Return".
    static void press(std::string_view keys);
    static void type(std::string_view text);
    /// Clicks at a point of a window's client area; fails the test if `window` is empty.
    static void click(const std::string& window, int x, int y);

    /// The clipboard's text in UTF-8, through another program.
    static std::string clipboard();
    void setClipboard(std::string_view bytes, const std::string& format = "UTF8_STRING");

private:
    std::optional<BackgroundProgram> server_;
    std::optional<BackgroundProgram> manager_;
    std::optional<BackgroundProgram> clipboardOwner_;
};

}  // namespace kx::test
