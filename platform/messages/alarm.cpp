/*
 * Wraps a one-shot monotonic timer whose descriptor, never read here, stays readable from expiry
 * until `set` or `cancel` resets it.
 */
#include "platform/messages/alarm.h"

#include <poll.h>
#include <sys/timerfd.h>

namespace kx::platform {

Alarm::Alarm() : timer_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {}

// 1500 becomes 1 s and 500,000,001 ns; 0 becomes 1 ns.
void Alarm::set(int milliseconds) {
    // A time of nothing at all would cancel it.
    const itimerspec once{.it_value = {milliseconds / 1000, milliseconds % 1000 * 1'000'000L + 1}};
    timerfd_settime(timer_.get(), 0, &once, nullptr);
}

void Alarm::cancel() {
    const itimerspec never{};
    timerfd_settime(timer_.get(), 0, &never, nullptr);
}

bool Alarm::isRinging() const {
    pollfd readable{timer_.get(), POLLIN, 0};
    return poll(&readable, 1, 0) > 0;
}

}  // namespace kx::platform
