/*
 * Reads monotonic and wall time from the system clocks in microseconds, through a process-wide
 * pointer that a scoped object swaps and later restores.
 */
#include "platform/process/clock.h"

#include <ctime>
#include <utility>

namespace kx::platform {

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1'000'000;

constinit Clock systemClock;
constinit Clock* currentClock = &systemClock;

int64_t Read(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return now.tv_sec * kMicrosecondsPerSecond + now.tv_nsec / 1000;
}

}  // namespace

int64_t Clock::microseconds() {
    return Read(CLOCK_MONOTONIC);
}

int64_t Clock::coarseMilliseconds() {
    return Read(CLOCK_MONOTONIC_COARSE) / 1000;
}

int64_t Clock::wallMicroseconds() {
    return Read(CLOCK_REALTIME);
}

bool Clock::setWallMicroseconds(int64_t time) {
    // 1,500,000 microseconds split into 1 s and 500,000,000 ns.
    const timespec wanted{time / kMicrosecondsPerSecond, time % kMicrosecondsPerSecond * 1000};
    return clock_settime(CLOCK_REALTIME, &wanted) == 0;
}

Clock& CurrentClock() {
    return *currentClock;
}

// Nested scopes must end in reverse order, since each puts back the clock it found. `clock` must
// outlive the scope.
ScopedClock::ScopedClock(Clock& clock) : previous_(std::exchange(currentClock, &clock)) {}

ScopedClock::~ScopedClock() {
    currentClock = previous_;
}

}  // namespace kx::platform
