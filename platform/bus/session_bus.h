// The process's connection to the session bus, over which it calls other programs. It is made on first use, and a
// call waits in the message pump, so calls may nest.
#pragma once

#include <functional>
#include <memory>

#include "platform/bus/connection.h"
#include "platform/messages/pump.h"

namespace kx::platform {

class SessionBus final : private EventSource {
public:
    static constexpr int kNoTimeLimit = -1;

    /// The connection, or a new one if that was lost; null without a bus or the back end. A peer's unique name means
    /// something only on the connection that it came over, so whoever keeps the one keeps the other.
    static std::shared_ptr<SessionBus> Connect();

    explicit SessionBus(std::unique_ptr<BusConnection> connection);
    ~SessionBus() override;

    /// Waits for the reply until the time is up or `givesUp` says so; it is then dropped when it comes.
    BusReply call(const BusCall& call, int milliseconds, const std::function<bool()>& givesUp);

    /// Makes a call without waiting for it.
    void post(const BusCall& call) { connection_->post(call); }

private:
    bool dispatch() override;
    BusReply await(BusConnection::Ticket ticket, int milliseconds, const std::function<bool()>& givesUp);

    std::unique_ptr<BusConnection> connection_;
};

}  // namespace kx::platform
