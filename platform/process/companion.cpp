#include "platform/process/companion.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>

namespace kx::platform {

namespace {

constexpr std::string_view kSocketOption = "--starter=";

}  // namespace

bool Companion::startOrRaise(std::vector<std::string> arguments) {
    // A full socket means a companion that is busy, and that has been asked already.
    if (socket_ && (send(socket_.get(), "R", 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1 || errno == EAGAIN)) return true;

    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    Descriptor ours{ends[0]};
    const Descriptor theirs{ends[1]};
    arguments.push_back(std::string{kSocketOption} + std::to_string(theirs.get()));
    process_ = ChildProcess::Start(arguments, theirs.get());
    if (process_) socket_ = std::move(ours);
    return process_.has_value();
}

Descriptor StarterSocket(std::string_view argument) {
    if (!argument.starts_with(kSocketOption)) return {};
    int number = -1;
    std::from_chars(argument.data() + kSocketOption.size(), argument.data() + argument.size(), number);
    struct stat status;
    if (fstat(number, &status) != 0 || !S_ISSOCK(status.st_mode)) return {};
    // A help viewer that inherited the socket would look like a running companion.
    fcntl(number, F_SETFD, FD_CLOEXEC);
    return Descriptor{number};
}

bool TakeRaiseRequests(const Descriptor& socket) {
    char requests[64];
    const ssize_t count = recv(socket.get(), requests, sizeof requests, MSG_DONTWAIT);
    return count > 0 || (count < 0 && (errno == EAGAIN || errno == EINTR));
}

}  // namespace kx::platform
