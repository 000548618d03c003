// One end of the link's socket: it sends frames, and keeps those that have arrived until they are taken.
// A peer that dies or sends nonsense only closes it.
#pragma once

#include <algorithm>
#include <deque>

#include "engine/host/link/wire.h"
#include "platform/files/descriptor.h"

namespace kx::host {

class Channel {
public:
    /// Raises 7 when the system has no more descriptors.
    explicit Channel(platform::Descriptor socket);

    bool isOpen() const { return static_cast<bool>(socket_); }
    bool hasFrames() const { return !inbox_.empty(); }
    /// Closed, with nothing left of what came before.
    bool hasEnded() const { return !isOpen() && !hasFrames(); }

    /// Readable while there is something to receive or take, and once the channel has ended.
    int descriptor() const { return readiness_.get(); }
    /// Keeps the descriptor quiet about waiting frames and the end for a time, or with -1 for good.
    void snooze(int milliseconds);

    /// It receives while the socket is full, so two ends that send at once cannot block each other.
    void send(const Frame& frame);

    /// Takes in what has arrived, first waiting up to `milliseconds` (-1: without limit) for anything.
    void receive(int milliseconds = 0);

    /// The oldest frame that passes the test.
    template <class Test>
    std::optional<Frame> take(Test test) {
        const auto found = std::find_if(inbox_.begin(), inbox_.end(), test);
        if (found == inbox_.end()) return std::nullopt;
        Frame frame = std::move(*found);
        inbox_.erase(found);
        updateReadiness();
        return frame;
    }

    /// Ends the channel at once, for a frame that makes no sense.
    void abort();

private:
    void close();
    void splitFrames();
    void updateReadiness();

    platform::Descriptor socket_;
    platform::Descriptor timer_;      ///< Stands for what is no longer in the socket.
    platform::Descriptor readiness_;  ///< Watches both.
    bool isTimerSet_ = false;
    std::string partial_;
    std::deque<Frame> inbox_;
};

}  // namespace kx::host
