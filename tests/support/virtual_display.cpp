/*
 * Runs programs beside a test and, on top of that, a private X server whose windows the test
 * drives from outside. BackgroundProgram forks a child that writes into two memory files, reaps it
 * once and remembers its status. VirtualDisplay starts the server first and publishes it through
 * the environment, where the window manager and later programs find it. Windows appear in their
 * own time, so waiting is done by polling through WaitUntil.
 */
#include "tests/support/virtual_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <sstream>

#include "platform/files/whole_file.h"
#include "tests/support/program.h"

namespace kx::test {

namespace {

constexpr std::chrono::seconds kPatience{60};

/// Reads without moving the position at which the program writes.
std::string Contents(const platform::Descriptor& file) {
    std::string bytes;
    char block[4096];
    // The bytes gathered so far give the next offset: 5000 bytes come as 4096 and 904, and a read
    // of 0 at offset 5000 ends the loop.
    for (ssize_t count; (count = pread(file.get(), block, sizeof block, static_cast<off_t>(bytes.size()))) > 0;)
        bytes.append(block, static_cast<size_t>(count));
    return bytes;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        usleep(20'000);
    }
    return true;
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& arguments)
    : output_(memfd_create("output", MFD_CLOEXEC)), errors_(memfd_create("errors", MFD_CLOEXEC)) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    id_ = fork();
    if (id_ == 0) {
        // Linux sends this signal when the thread that forked ends, so the object has to be made
        // on a thread that lives as long as the program is needed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(open("/dev/null", O_RDONLY | O_CLOEXEC), STDIN_FILENO);
        dup2(output_.get(), STDOUT_FILENO);
        dup2(errors_.get(), STDERR_FILENO);
        execvp(argv[0], argv.data());
        // Unlike exit, _exit runs none of the test's exit handlers and flushes none of its copied
        // buffers.
        _exit(127);
    }
    // A failed fork counts as already ended; otherwise the id of -1 would reach waitpid and kill,
    // where it means any child and every process that may be signalled.
    if (id_ < 0) status_ = -1;
}

BackgroundProgram::~BackgroundProgram() {
    // SIGKILL follows only if SIGTERM has not ended the program within the patience of wait(). A
    // reaped id is not signalled, as it may belong to another process by then.
    for (const int signal : {SIGTERM, SIGKILL}) {
        if (hasEnded()) return;
        kill(id_, signal);
        wait();
    }
}

std::string BackgroundProgram::output() const {
    return Contents(output_);
}

std::string BackgroundProgram::errors() const {
    return Contents(errors_);
}

bool BackgroundProgram::waitForOutput(std::string_view text) {
    const auto hasWritten = [&] { return output().find(text) != std::string::npos; };
    // The text is looked for once more after the wait, as the program may have written it and
    // ended between the two checks.
    return WaitUntil([&] { return hasWritten() || hasEnded(); }) && hasWritten();
}

bool BackgroundProgram::hasEnded() {
    int status = 0;
    if (!status_ && waitpid(id_, &status, WNOHANG) == id_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_.has_value();
}

int BackgroundProgram::wait() {
    return WaitUntil([this] { return hasEnded(); }) ? *status_ : -1;
}

VirtualDisplay::VirtualDisplay(WindowManager manager) {
    // The server picks a free number and prints it once it accepts clients.
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-dpi", "96",
                                             "-nolisten", "tcp", "-noreset", "-extension", "GLX"});
    EXPECT_TRUE(server_->waitForOutput("\n")) << "Xvfb did not start: " << server_->errors();
    const std::string number = server_->output();
    // A printed "57" with its line feed becomes ":57".
    setenv("DISPLAY", (":" + number.substr(0, number.find('\n'))).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    unsetenv("WAYLAND_DISPLAY");
    if (manager == WindowManager::None) return;

    manager_.emplace(std::vector<std::string>{"openbox", "--sm-disable", "--startup", "echo managing"});
    EXPECT_TRUE(manager_->waitForOutput("managing")) << "openbox did not start: " << manager_->errors();
}

// After this body the members go in reverse order: the clipboard's owner, the window manager, and
// last the server that both are clients of.
VirtualDisplay::~VirtualDisplay() {
    unsetenv("DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
}

std::string VirtualDisplay::xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    std::string output = RunProgram(arguments).output;
    if (output.ends_with('\n')) output.pop_back();
    return output;
}

std::string VirtualDisplay::findWindow(std::string_view title) {
    // The search reads every window of the tree in turn. A window destroyed meanwhile by another client (a window
    // manager's frame of a box that has just closed) ends it with an X error and no output, which says nothing about
    // the window sought: search again.
    const std::vector<std::string> search{
        "xdotool", "search", "--onlyvisible", "--limit", "1", "--name", "^" + std::string{title} + "$"};
    for (int attempt = 0; attempt < 50; ++attempt) {
        ProgramResult found = RunProgram(search);
        if (found.errors.find("X Error") != std::string::npos) continue;
        if (found.output.ends_with('\n')) found.output.pop_back();
        return found.output;
    }
    ADD_FAILURE() << "searching for the window \"" << title << "\" kept meeting windows that vanished";
    return {};
}

std::string VirtualDisplay::waitForWindow(std::string_view title) {
    std::string window;
    const auto hasKeyboard = [&] {
        window = findWindow(title);
        return !window.empty() && window == xdotool({"getwindowfocus"});
    };
    EXPECT_TRUE(WaitUntil(hasKeyboard)) << "no window \"" << title << "\" got the keyboard";
    // After a time-out this may still be the id of a window that was found but lacked the
    // keyboard.
    return window;
}

void VirtualDisplay::press(std::string_view keys) {
    std::vector<std::string> arguments{"key"};
    std::istringstream names{std::string{keys}};
    for (std::string name; names >> name;) arguments.push_back(name);
    xdotool(arguments);
}

void VirtualDisplay::type(std::string_view text) {
    // The two dashes end the options, so that text such as "-5" is typed and not parsed.
    xdotool({"type", "--", std::string{text}});
}

void VirtualDisplay::click(const std::string& window, int x, int y) {
    // Without a window, xdotool would take the point on the screen and click whatever lies there.
    if (window.empty()) {
        ADD_FAILURE() << "no window to click";
        return;
    }
    xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

std::string VirtualDisplay::clipboard() {
    return RunProgram({"xclip", "-selection", "clipboard", "-out"}).output;
}

void VirtualDisplay::setClipboard(std::string_view bytes, const std::string& format) {
    EXPECT_FALSE(platform::ReplaceFile("clipboard.bin", bytes));
    // emplace ends the former owner first. An X selection is served by the process that owns it,
    // and -quiet keeps xclip in the foreground, so this object holds that very process.
    clipboardOwner_.emplace(
        std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-target", format, "clipboard.bin"});
    const auto isOffered = [&] {
        return RunProgram({"xclip", "-selection", "clipboard", "-target", format, "-out"}).output == bytes;
    };
    EXPECT_TRUE(WaitUntil(isOffered));
}

}  // namespace kx::test
