#include "platform/process/child_process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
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

/// A child that nobody looks at any more. Its pidfd becomes readable when it ends, and so wakes the pump and with it a
/// host that only watches the pump's descriptor: it is reaped then, though the library may never run again.
class AbandonedChild final : EventSource {
public:
    explicit AbandonedChild(Descriptor child) : child_(std::move(child)) { startServing(child_.get()); }
    AbandonedChild(const AbandonedChild&) = delete;
    AbandonedChild& operator=(const AbandonedChild&) = delete;
    ~AbandonedChild() override { stopServing(); }

    /// Takes over `child`, if there is one, and reaps all that have ended, for a process whose pump nobody serves.
    static void Abandon(Descriptor child = {}) {
        if (child) All().push_back(std::make_unique<AbandonedChild>(std::move(child)));
        std::erase_if(All(), [](const auto& each) { return Reap(each->child_, 0); });
    }

private:
    // Never destroyed: a static ChildProcess may outlive any other static.
    static std::vector<std::unique_ptr<AbandonedChild>>& All() {
        static auto& all = *new std::vector<std::unique_ptr<AbandonedChild>>;
        return all;
    }

    /// Reaping is nobody's event, so it is no work to report.
    bool dispatch() override {
        if (Reap(child_, 0)) std::erase_if(All(), [this](const auto& each) { return each.get() == this; });
        return false;
    }

    Descriptor child_;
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
    AbandonedChild::Abandon();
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
    if (handle_) AbandonedChild::Abandon(std::move(handle_));
}

bool ChildProcess::hasEnded(int milliseconds) {
    if (handle_ && Reap(handle_, milliseconds)) handle_.close();
    return !handle_;
}

}  // namespace kx::platform
