/*
 * Exchanges frames with a peer over a socket, and offers one epoll descriptor that tells when
 * there is something to do. receive gathers bytes in partial_, and splitFrames moves each whole
 * frame to inbox_. The timer makes the descriptor readable while frames wait or once the channel
 * is closed, when the socket itself would no longer show it.
 */
#include "engine/host/link/channel.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>

#include <cerrno>

#include "engine/core/values/error_sink.h"

namespace kx::host {

Channel::Channel(platform::Descriptor socket)
    : socket_{std::move(socket)},
      timer_{timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)},
      readiness_{epoll_create1(EPOLL_CLOEXEC)} {
    for (const int watched : {socket_.get(), timer_.get()}) {
        epoll_event readable{.events = EPOLLIN};
        if (epoll_ctl(readiness_.get(), EPOLL_CTL_ADD, watched, &readable) != 0) throw RaisedError{Error::OutOfMemory};
    }
}

void Channel::snooze(int milliseconds) {
    if (milliseconds < 0 && !isTimerSet_) return;
    isTimerSet_ = milliseconds >= 0;
    // The extra nanosecond makes 0 fire at once; 1500 becomes 1 s and 500,000,001 ns.
    itimerspec time{};
    // A time of zero would stop the timer.
    if (isTimerSet_) time.it_value = {milliseconds / 1000, milliseconds % 1000 * 1'000'000 + 1};
    timerfd_settime(timer_.get(), 0, &time, nullptr);
}

void Channel::send(const Frame& frame) {
    const std::string bytes = EncodeFrame(frame);
    for (std::string_view rest = bytes; !rest.empty() && isOpen();) {
        const ssize_t count = ::send(socket_.get(), rest.data(), rest.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count >= 0) {
            rest.remove_prefix(count);
        } else if (errno == EAGAIN || errno == EINTR) {
            // Waiting for input as well keeps two peers with full sockets from waiting for each
            // other forever: receive makes room for the other side to go on.
            pollfd ready{socket_.get(), POLLIN | POLLOUT, 0};
            poll(&ready, 1, -1);
            receive();
        } else {
            receive();  // Its last words.
            close();
        }
    }
}

void Channel::receive(int milliseconds) {
    if (!isOpen()) return;
    if (pollfd readable{socket_.get(), POLLIN, 0}; poll(&readable, 1, milliseconds) <= 0) return;

    // Enough to empty a full socket, and yet a peer that never stops cannot keep us here.
    constexpr int kMostPieces = 64;
    char piece[16384];
    for (int pieces = 0; pieces < kMostPieces && isOpen(); ++pieces) {
        const ssize_t count = recv(socket_.get(), piece, sizeof piece, MSG_DONTWAIT);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) break;
        // A count of 0 means the peer has shut down. Frames already in the inbox stay there to be
        // read.
        if (count <= 0) return close();
        partial_.append(piece, count);
        splitFrames();
    }
    updateReadiness();
}

void Channel::splitFrames() {
    std::string_view rest = partial_;
    for (;;) {
        DecodedFrame decoded = DecodeFrame(rest);
        // Closing empties partial_, which `rest` looks into, so nothing may follow it here.
        if (decoded.status == DecodedFrame::Status::Malformed) return close();
        if (decoded.status == DecodedFrame::Status::Incomplete) break;
        inbox_.push_back(std::move(decoded.frame));
        rest.remove_prefix(decoded.length);
    }
    // Of 100 bytes with 90 in whole frames, the first 90 go and 10 wait for more.
    partial_.erase(0, partial_.size() - rest.size());
}

// Unlike close, this also drops the frames not yet read.
void Channel::abort() {
    inbox_.clear();
    close();
}

void Channel::close() {
    if (!isOpen()) return;
    // Closing alone would not do while a forked child holds a copy of the descriptor.
    epoll_ctl(readiness_.get(), EPOLL_CTL_DEL, socket_.get(), nullptr);
    shutdown(socket_.get(), SHUT_RDWR);
    socket_.close();
    partial_ = {};
    updateReadiness();
}

void Channel::updateReadiness() {
    // -1 stops the timer and 0 lets it fire at once.
    snooze(isOpen() && !hasFrames() ? -1 : 0);
}

}  // namespace kx::host
