// Fails each allocation that kxhost makes through the C library in turn, its own, the engine's and the codec's,
// while it runs or compiles a small script. The failure ends the run with error 7, or is got over; it never kills the
// host, hangs it or harms the file that a compile replaces.
//
// GLib, under the compound-file codec, ends the process when it runs out of memory, and the dynamic loader does so
// when it is refused memory late in loading the codec: those points may end by a signal or exit 127. Three in GLib's
// own start-up never end at all, as its slice allocator waits on a lock that it holds itself.
#include <gmock/gmock.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "platform/files/descriptor.h"
#include "tests/support/locations.h"
#include "tests/support/scratch_folder.h"

namespace kx::test {
namespace {

constexpr const char* kScript = R"(Sub Main
    Dim s As String, i As Integer
    For i = 1 To 3
        s = s & Chr$(64 + i)
    Next
    Print s; " "; Command$; " "; Format$(12.5, "0.00")
End Sub
)";
constexpr const char* kOutput = "ABC a b 12.50\n";

/// Far beyond what a run takes, which is a fraction of a second; a child still running then is stuck.
constexpr int kTimeLimitMilliseconds = 10'000;

struct Outcome {
    pid_t process = 0;
    bool timedOut = false;
    int signal = 0;
    int status = 0;
    std::string output;
    std::string errors;
    std::string failedFor;  ///< The object whose allocation failed; empty when the run made fewer allocations.
};

std::string Contents(const platform::Descriptor& file) {
    lseek(file.get(), 0, SEEK_SET);
    return file.readToEnd().value_or("");
}

/// Runs the built `program` in `folder` with the failing allocator preloaded, and its `nth` allocation failing.
Outcome RunFailing(const ScratchFolder& folder, const char* program, size_t nth, std::vector<std::string> arguments) {
    const platform::Descriptor streams[] = {platform::Descriptor{memfd_create("in", MFD_CLOEXEC)},
                                            platform::Descriptor{memfd_create("out", MFD_CLOEXEC)},
                                            platform::Descriptor{memfd_create("errors", MFD_CLOEXEC)}};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int number = 0; number < 3; ++number)
        posix_spawn_file_actions_adddup2(&actions, streams[number].get(), number);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());

    arguments.insert(arguments.begin(), BuiltPath(program));
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = {"LD_PRELOAD=" + BuiltPath("tests/kx_failing_malloc.so"),
                                         "KX_FAILING_ALLOCATION=" + std::to_string(nth)};
    for (char** setting = environ; *setting; ++setting) {
        const std::string_view name{*setting};
        if (!name.starts_with("LD_PRELOAD=") && !name.starts_with("KX_FAILING_ALLOCATION="))
            settings.emplace_back(name);
    }
    std::vector<char*> envp;
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    const int failure = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(failure, 0);
    if (failure != 0) return {};

    Outcome outcome{.process = child};
    const platform::Descriptor watch{static_cast<int>(syscall(SYS_pidfd_open, child, 0))};
    pollfd ended{.fd = watch.get(), .events = POLLIN, .revents = 0};
    if (poll(&ended, 1, kTimeLimitMilliseconds) == 0) {
        outcome.timedOut = true;
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.output = Contents(streams[1]);
    outcome.errors = Contents(streams[2]);

    static const std::regex kNote{"failing allocation ([0-9]+) for ([^\n]*)\n"};
    std::smatch note;
    if (std::regex_search(outcome.errors, note, kNote)) {
        EXPECT_EQ(note[1].str(), std::to_string(nth));
        outcome.failedFor = note[2].str();
        outcome.errors = note.prefix().str() + note.suffix().str();
    }
    return outcome;
}

bool IsOneOf(const std::string& object, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (object.find(name) != std::string::npos) return true;
    return false;
}

/// Whether the object ends the process when it is refused memory.
bool AbortsByDesign(const std::string& object) {
    return IsOneOf(object, {"/libglib-2.0.so", "/libgobject-2.0.so", "/libgsf-1.so", "/ld-linux"});
}

bool EndedByDesign(const Outcome& outcome) {
    return outcome.signal != 0 || outcome.status == 127;
}

/// Checks how one point ended. Gives whether it failed at all.
bool CheckPoint(const Outcome& outcome, std::string_view expectedOutput) {
    if (outcome.failedFor.empty()) return false;
    SCOPED_TRACE("failed for " + outcome.failedFor + "; errors: " + outcome.errors);
    if (outcome.timedOut) {
        EXPECT_THAT(outcome.failedFor, testing::HasSubstr("/libglib-2.0.so"));
    } else if (EndedByDesign(outcome)) {
        EXPECT_TRUE(AbortsByDesign(outcome.failedFor)) << "signal " << outcome.signal;
    } else if (outcome.status == 0) {
        EXPECT_EQ(outcome.output, expectedOutput);
    } else {
        // One line that says it was error 7, after what the script printed before it.
        EXPECT_THAT(outcome.errors, testing::MatchesRegex("[^\n]*error 7[:)][^\n]*\n"));
        EXPECT_THAT(std::string{expectedOutput}, testing::StartsWith(outcome.output));
    }
    return true;
}

class LibcAllocationFaults : public testing::Test {
protected:
    LibcAllocationFaults() { folder.write("script.kxs", kScript); }

    const ScratchFolder folder;
};

TEST_F(LibcAllocationFaults, Running) {
    size_t nth = 1;
    for (; !testing::Test::HasFailure(); ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        if (!CheckPoint(RunFailing(folder, "bin/kxhost", nth, {"run", "script.kxs", "a", "b"}), kOutput)) break;
    }
    EXPECT_GT(nth, 500u);
}

TEST_F(LibcAllocationFaults, CompilingKeepsTheOldFileUnlessItSucceeds) {
    size_t nth = 1;
    for (; !testing::Test::HasFailure(); ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        folder.write("out.kxs", "old");
        const Outcome outcome = RunFailing(folder, "bin/kxhost", nth, {"compile", "script.kxs", "-o", "out.kxs"});
        if (!CheckPoint(outcome, "")) break;
        const std::string written = folder.read("out.kxs");
        if (outcome.status == 0 && outcome.signal == 0 && !outcome.timedOut) {
            EXPECT_THAT(written, testing::StartsWith("\xD0\xCF\x11\xE0"));
        } else {
            EXPECT_EQ(written, "old");
        }
        // The copy that is compiled beside the output goes, unless the process was ended before it could remove it.
        const std::string copy = ".kxhost-" + std::to_string(outcome.process) + ".kxs";
        if (outcome.timedOut || EndedByDesign(outcome)) {
            std::remove(folder.path(copy).c_str());
        } else {
            EXPECT_FALSE(folder.has(copy));
        }
    }
    EXPECT_GT(nth, 500u);
}

// The shared empty descriptor is made on first use; a host that meets that with no memory must be told so, and keep its
// string. Without the preloaded allocator refusing, string_host has nothing to show, and says so by exit 2.
TEST_F(LibcAllocationFaults, SettingAStringWhenTheSharedEmptyDescriptorCannotBeMadeGivesSevenAndChangesNothing) {
    const Outcome outcome = RunFailing(folder, "tests/string_host", 0, {});
    EXPECT_EQ(outcome.signal, 0) << outcome.errors;
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.output,
              "refusing: 7 \"abc\" as it was, 0 pages taken\n"
              "allowing: 0 \"wxyz\" changed, 1 pages taken\n"
              "the shared empty descriptor was made\n");
}

}  // namespace
}  // namespace kx::test
