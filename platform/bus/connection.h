// What the bus back end provides: a connection that sends calls and collects their replies, and never waits for one.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/bus/message.h"

namespace kx::platform {

class BusConnection {
public:
    /// Names a call whose reply is awaited.
    using Ticket = uint64_t;

    virtual ~BusConnection() = default;

    /// Readable when `process` has work.
    virtual int descriptor() = 0;
    virtual bool isOpen() = 0;
    /// Reads what has arrived, and says whether there was anything. It calls no code of ours.
    virtual bool process() = 0;

    /// Nothing if the call cannot be sent.
    virtual std::optional<Ticket> send(const BusCall& call) = 0;
    /// Sends a call that wants no reply.
    virtual void post(const BusCall& call) = 0;
    /// The reply, once it is there.
    virtual std::optional<BusReply> reply(Ticket ticket) = 0;
    /// Ends a ticket. A reply that is still to come will be dropped.
    virtual void forget(Ticket ticket) = 0;
};

}  // namespace kx::platform

/// The one export of lib/kx/bus.so: a new connection to the session bus, or null. The caller deletes it.
extern "C" __attribute__((visibility("default"))) kx::platform::BusConnection* KxOpenSessionBus();
