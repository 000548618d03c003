#include "platform/process/child_process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string_view>

#include "platform/files/paths.h"
#include "platform/messages/pump.h"

namespace kx::platform {

namespace {

bool Reap(const Descriptor& child, int milliseconds) {
    pollfd ended{child.get(), POLLIN, 0};
    if (poll(&ended, 1, milliseconds) <= 0) return false;
    siginfo_t ignored;
    waitid(P_PIDFD, child.get(), &ignored, WEXITED | WNOHANG);
    return true;
}

/// The children that nobody looks at any more. A pidfd becomes readable when its child ends, and so wakes the pump and
/// with it a host that only watches the pump's descriptor: each is reaped then, though the library may never run again.
/// They share one descriptor, so that a pump that goes round often pays one look for all of them, and none when there
/// are none.
class AbandonedChildren final : EventSource {
public:
    // Never destroyed: a static ChildProcess may outlive any other static.
    static AbandonedChildren& All() {
        static auto& all = *new AbandonedChildren;
        return all;
    }

    void take(Descriptor child) {
        epoll_event ended{.events = EPOLLIN};
        epoll_ctl(readiness_.get(), EPOLL_CTL_ADD, child.get(), &ended);
        children_.push_back(std::move(child));
        if (children_.size() == 1) startServing(readiness_.get());
    }

    /// Reaps those that have ended.
    void sweep() {
        std::erase_if(children_, [this](const Descriptor& each) {
            if (!Reap(each, 0)) return false;
            // Closing is not enough where a host has forked since, and holds a copy.
            epoll_ctl(readiness_.get(), EPOLL_CTL_DEL, each.get(), nullptr);
            return true;
        });
        if (children_.empty()) stopServing();
    }

private:
    /// Reaping is nobody's event, so it is no work to report.
    bool dispatch() override {
        epoll_event ended;
        if (epoll_wait(readiness_.get(), &ended, 1, 0) > 0) sweep();
        return false;
    }

    Descriptor readiness_{epoll_create1(EPOLL_CLOEXEC)};
    std::vector<Descriptor> children_;
};

bool IsProgram(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

/// The folders of PATH, each empty (the working directory) or ending in '/'.
std::vector<std::string> SearchFolders() {
    const char* variable = getenv("PATH");
    std::string folders = variable ? variable : "";
    if (!variable) {
        folders.resize(confstr(_CS_PATH, nullptr, 0));
        confstr(_CS_PATH, folders.data(), folders.size());
        folders.resize(folders.empty() ? 0 : folders.size() - 1);
    }
    std::vector<std::string> list;
    for (std::string_view rest = folders;;) {
        const size_t colon = std::min(rest.find(':'), rest.size());
        std::string& folder = list.emplace_back(rest.substr(0, colon));
        if (!folder.empty() && !folder.ends_with('/')) folder += '/';
        if (colon == rest.size()) return list;
        rest.remove_prefix(colon + 1);
    }
}

/// The program of that name on PATH, looked up as any other name: exactly, in every folder, then ignoring case, so
/// that a name that the shell would find leads to the same program. A folder that we may not search is passed over,
/// as the shell does.
std::optional<std::string> FindProgram(const std::string& name) {
    const std::vector<std::string> folders = SearchFolders();
    for (const bool ignoresCase : {false, true}) {
        for (const std::string& folder : folders) {
            const std::string path = folder + (ignoresCase ? FindEntry(folder, name) : name);
            if (IsProgram(path)) return path;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ChildProcess> ChildProcess::Start(const std::vector<std::string>& arguments, int inherited) {
    AbandonedChildren::All().sweep();
    std::optional<std::string> program = arguments.empty() ? std::nullopt : std::optional{arguments.front()};
    if (program && program->find('/') == std::string::npos) program = FindProgram(*program);
    if (!program) {
        errno = ENOENT;
        return std::nullopt;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Duplicating a descriptor onto itself clears its close-on-exec flag, in the child alone.
    if (inherited >= 0) posix_spawn_file_actions_adddup2(&actions, inherited, inherited);

    // Whatever signals the host blocks are its own affair.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t id = 0;
    const int failure = posix_spawn(&id, program->c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        errno = failure;
        return std::nullopt;
    }
    return ChildProcess{id, Descriptor{static_cast<int>(syscall(SYS_pidfd_open, id, 0))}};
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    std::swap(id_, other.id_);
    std::swap(handle_, other.handle_);
    return *this;
}

ChildProcess::~ChildProcess() {
    if (!handle_) return;
    AbandonedChildren::All().take(std::move(handle_));
    AbandonedChildren::All().sweep();
}

bool ChildProcess::hasEnded(int milliseconds) {
    if (handle_ && Reap(handle_, milliseconds)) handle_.close();
    return !handle_;
}

}  // namespace kx::platform
