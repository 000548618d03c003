// A descriptor that becomes readable after a time. Unlike a source's patience, it also wakes a host's own event loop.
#pragma once

#include "platform/files/descriptor.h"

namespace kx::platform {

class Alarm {
public:
    Alarm();

    int descriptor() const { return timer_.get(); }

    /// Both silence it if it is ringing.
    void set(int milliseconds);
    void cancel();

    bool isRinging() const;

private:
    Descriptor timer_;
};

}  // namespace kx::platform
