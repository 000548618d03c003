/*
 * Keeps a list of sources and an epoll set of their descriptors, both made on first use. Epoll
 * only tells that something is ready; a pass then goes through the list in order of registration.
 * A wait dispatches first, and if nothing was ready it sleeps for the shortest patience and
 * dispatches again. There is no lock, so sources and pumping belong on one thread.
 */
#include "platform/messages/pump.h"

#include <poll.h>
#include <sys/epoll.h>

#include <algorithm>
#include <vector>

#include "platform/files/descriptor.h"

namespace kx::platform {

namespace {

struct Pump {
    Descriptor readiness{epoll_create1(EPOLL_CLOEXEC)};
    std::vector<EventSource*> sources;

    bool serves(const EventSource* source) const {
        return std::find(sources.begin(), sources.end(), source) != sources.end();
    }
};

Pump& ThePump() {
    // Never destroyed: a static source may outlive any other static.
    static Pump& pump = *new Pump;
    return pump;
}

}  // namespace

EventSource::~EventSource() {
    stopServing();
}

void EventSource::startServing(int descriptor) {
    // Serving again replaces the earlier registration, so a source is in the list once at most.
    stopServing();
    ThePump().sources.push_back(this);
    isServing_ = true;
    descriptor_ = descriptor;
    epoll_event readable{.events = EPOLLIN};
    if (descriptor_ >= 0) epoll_ctl(PumpDescriptor(), EPOLL_CTL_ADD, descriptor_, &readable);
}

void EventSource::stopServing() {
    // A source that never served must not make the pump, which takes memory: this runs in destructors.
    if (!std::exchange(isServing_, false)) return;
    std::erase(ThePump().sources, this);
    if (descriptor_ >= 0) epoll_ctl(PumpDescriptor(), EPOLL_CTL_DEL, std::exchange(descriptor_, -1), nullptr);
}

namespace {

bool Dispatch(bool includesHosts) {
    const Pump& pump = ThePump();
    bool hadWork = false;
    // A copy, since a dispatch may add and remove sources.
    for (EventSource* source : std::vector{pump.sources}) {
        // An earlier dispatch may have destroyed this source, so its address is looked up before
        // anything is called on it.
        if (!pump.serves(source)) continue;
        const bool isOwn = includesHosts || !source->servesHost();
        if (isOwn ? source->dispatch() : source->dispatchOwn()) hadWork = true;
    }
    return hadWork;
}

}  // namespace

bool PumpMessages() {
    return Dispatch(true);
}

bool PumpOwnMessages() {
    return Dispatch(false);
}

void WaitForMessages(int milliseconds) {
    if (PumpMessages()) return;
    const Pump& pump = ThePump();
    for (EventSource* source : pump.sources) {
        const int patience = source->patienceMilliseconds();
        // With no limit (-1) and patiences of 500, -1 and 200, the sleep is 200 ms.
        if (patience >= 0 && (milliseconds < 0 || patience < milliseconds)) milliseconds = patience;
    }
    const std::vector sources = pump.sources;
    const auto sleeps = [&](EventSource* source) { return source->sleep(PumpDescriptor(), milliseconds); };
    // none_of stops at the first source that slept, so the time is spent once; poll sleeps only if
    // all declined.
    if (std::none_of(sources.begin(), sources.end(), sleeps)) {
        pollfd readable{PumpDescriptor(), POLLIN, 0};
        poll(&readable, 1, milliseconds);
    }
    PumpMessages();
}

int PumpDescriptor() {
    return ThePump().readiness.get();
}

}  // namespace kx::platform
