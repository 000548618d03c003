/*
 * Runs child programs for the tests with their standard streams held in memory files instead of
 * pipes. A child can thus write any amount while the parent simply waits for it; a full pipe would
 * leave both stuck. Parent and child share each file's position, so it is set back to the start
 * before either side reads. The last two functions look at this process's children without reaping
 * them.
 */
#include "tests/support/program.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/files/descriptor.h"
#include "platform/files/whole_file.h"
#include "tests/support/locations.h"

namespace kx::test {

namespace {

platform::Descriptor MemoryFile(std::string_view bytes = {}) {
    platform::Descriptor file{memfd_create("stream", MFD_CLOEXEC)};
    EXPECT_TRUE(file.writeAll(bytes));
    lseek(file.get(), 0, SEEK_SET);
    return file;
}

std::string Contents(const platform::Descriptor& file) {
    lseek(file.get(), 0, SEEK_SET);
    return file.readToEnd().value_or("");
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& arguments, std::string_view input) {
    const platform::Descriptor streams[] = {MemoryFile(input), MemoryFile(), MemoryFile()};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies at 0, 1 and 2 stay open across exec, while MFD_CLOEXEC closes the memory files'
    // own descriptors there.
    for (int number = 0; number < 3; ++number)
        posix_spawn_file_actions_adddup2(&actions, streams[number].get(), number);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    const int failure = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        ADD_FAILURE() << "cannot start " << arguments[0];
        return {};
    }
    int status = 0;
    waitpid(child, &status, 0);
    // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), Contents(streams[1]),
            Contents(streams[2])};
}

ProgramResult RunWithKxhost(std::string_view source, std::string_view input) {
    EXPECT_FALSE(platform::ReplaceFile("test.kxs", source));
    return RunProgram({BuiltPath("bin/kxhost"), "run", "test.kxs"}, input);
}

std::vector<pid_t> ChildProcesses() {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator{"/proc"}) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != name.npos) continue;
        // The name in parentheses may hold blanks and parentheses of its own.
        std::string status;
        // A process may vanish after it was listed; the line then stays empty, no parenthesis is
        // found and the entry is skipped.
        std::getline(std::ifstream{entry.path() / "stat"}, status);
        const size_t nameEnd = status.rfind(')');
        if (nameEnd == status.npos) continue;
        char state = 0;
        pid_t parent = 0;
        if (std::sscanf(status.c_str() + nameEnd + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
            children.push_back(std::stoi(name));
    }
    return children;
}

bool IsUnreaped(pid_t child) {
    // WNOWAIT leaves an ended child to be reaped later, and WNOHANG gives 0 for one still running;
    // for a child already reaped waitid fails.
    siginfo_t ignored{};
    return waitid(P_PID, static_cast<id_t>(child), &ignored, WEXITED | WNOHANG | WNOWAIT) == 0;
}

}  // namespace kx::test
