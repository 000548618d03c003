// Starting other programs: from an argument vector, never through a shell. A library may not own SIGCHLD, so we reap
// our own children, and only those: one that is let go is reaped by the pump once it has ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files/descriptor.h"

namespace kx::platform {

class ChildProcess {
public:
    /// Starts `arguments[0]`, a native path or a name to look up in PATH (exactly in every folder, then ignoring
    /// case); nothing, with errno set, when that fails. A name that no folder has a program of fails with ENOENT.
    /// The child inherits the descriptor `inherited`, if one is given, under the same number.
    static std::optional<ChildProcess> Start(const std::vector<std::string>& arguments, int inherited = -1);

    ChildProcess(ChildProcess&&) noexcept = default;
    ChildProcess& operator=(ChildProcess&& other) noexcept;

    /// Lets the child run on. Once it has ended, it is reaped by the next dispatch of the pump, which its end wakes, or
    /// by a later `Start`.
    ~ChildProcess();

    int id() const { return id_; }

    /// Waits up to `milliseconds` for the child to end, and says whether it has.
    bool hasEnded(int milliseconds = 0);

private:
    ChildProcess(int id, Descriptor handle) : id_(id), handle_(std::move(handle)) {}

    int id_;
    Descriptor handle_;  ///< A pidfd, which cannot come to mean another process as a pid can.
};

}  // namespace kx::platform
