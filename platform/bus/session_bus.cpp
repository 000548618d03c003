#include "platform/bus/session_bus.h"

#include "platform/process/clock.h"
#include "platform/process/installation.h"

namespace kx::platform {

std::shared_ptr<SessionBus> SessionBus::Connect() {
    // Never destroyed: a host may end its instances from a static destructor.
    static auto& current = *new std::shared_ptr<SessionBus>;
    if (current) current->dispatch();
    if (current && current->connection_->isOpen()) return current;

    static const auto open = reinterpret_cast<decltype(&KxOpenSessionBus)>(LoadBackEnd("bus", "KxOpenSessionBus"));
    std::unique_ptr<BusConnection> connection{open ? open() : nullptr};
    current = connection ? std::make_shared<SessionBus>(std::move(connection)) : nullptr;
    return current;
}

SessionBus::SessionBus(std::unique_ptr<BusConnection> connection) : connection_{std::move(connection)} {
    startServing(connection_->descriptor());
}

SessionBus::~SessionBus() {
    stopServing();
}

bool SessionBus::dispatch() {
    const bool hadWork = connection_->process();
    if (connection_->isOpen()) return hadWork;
    stopServing();
    return true;
}

BusReply SessionBus::call(const BusCall& call, int milliseconds, const std::function<bool()>& givesUp) {
    const auto ticket = connection_->send(call);
    if (!ticket) return {BusReply::Outcome::Unreachable};
    BusReply reply = await(*ticket, milliseconds, givesUp);
    connection_->forget(*ticket);
    return reply;
}

BusReply SessionBus::await(BusConnection::Ticket ticket, int milliseconds, const std::function<bool()>& givesUp) {
    const int64_t deadline = CurrentClock().milliseconds() + milliseconds;
    for (;;) {
        // Looked at before the clock: a reply that came in time counts, however late we get to it.
        dispatch();
        if (auto reply = connection_->reply(ticket)) return std::move(*reply);
        if (!connection_->isOpen()) return {BusReply::Outcome::Unreachable};
        if (givesUp()) return {BusReply::Outcome::Abandoned};

        const int64_t left = deadline - CurrentClock().milliseconds();
        if (milliseconds != kNoTimeLimit && left <= 0) return {BusReply::Outcome::TimedOut};
        WaitForMessages(milliseconds == kNoTimeLimit ? -1 : static_cast<int>(left));
    }
}

}  // namespace kx::platform
