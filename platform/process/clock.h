// Every clock the engine reads or sets, behind one seam that tests can replace.
#pragma once

#include <cstdint>

namespace kx::platform {

/// The system's clocks. A test derives from this and installs its own with `ScopedClock`.
class Clock {
public:
    virtual ~Clock() = default;

    /// Monotonic time since some fixed moment.
    virtual int64_t microseconds();

    /// The same, a few milliseconds coarse and much cheaper to read.
    virtual int64_t coarseMilliseconds();

    /// The time of day, in microseconds since 1970 UTC.
    virtual int64_t wallMicroseconds();

    /// Sets the machine's time of day; false without the right to.
    virtual bool setWallMicroseconds(int64_t time);

    int64_t milliseconds() { return microseconds() / 1000; }
};

Clock& CurrentClock();

/// Makes `clock` the current one while it lives.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

}  // namespace kx::platform
