// Runs another program to its end and collects what it wrote.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace kx::test {

struct ProgramResult {
    int status = -1;  ///< The exit status, or 128 plus the signal that ended it.
    std::string output;
    std::string errors;
};

/// Runs `arguments[0]`, looked up in PATH, in the current directory with `input` as its standard input.
ProgramResult RunProgram(const std::vector<std::string>& arguments, std::string_view input = {});

/// Runs `source` with `kxhost run`, from a file "test.kxs" in the current directory.
ProgramResult RunWithKxhost(std::string_view source, std::string_view input = {});

/// The processes that this one has started and not yet reaped, running or ended.
std::vector<pid_t> ChildProcesses();
/// Whether `child` is still to be reaped by this process.
bool IsUnreaped(pid_t child);

}  // namespace kx::test
