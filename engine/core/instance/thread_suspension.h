// How a routine waits without blocking the host: it asks for suspension, leaves what it needs to go on, and returns.
// When the thread resumes the routine is called again; when it is halted instead, the kill routines clean up.
#pragma once

#include <kx/thread.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/values/errors.h"

namespace kx {

struct SuspendDataNode {
    intptr_t value;
    MOXKILLPROC kill;  ///< May be null.
};

class Suspension {
public:
    /// The routine now being called has asked for suspension; see moxThread::requestSuspension.
    bool requested = false;
    /// The routine now being called is the one that asked. It clears this once it has taken its data back.
    bool resuming = false;
    /// The mode that the host gave to MOXRESUMETHREAD.
    int16_t resumeMode = 0;

    uint16_t flags() const {
        return static_cast<uint16_t>((resuming ? MOX_SUSPEND_RESUMING : 0) | (requested ? MOX_SUSPEND_REQUESTED : 0));
    }

    void push(intptr_t value, MOXKILLPROC kill) { nodes_.push_back({value, kill}); }

    std::optional<intptr_t> pop() {
        if (nodes_.empty()) return std::nullopt;
        const intptr_t value = nodes_.back().value;
        nodes_.pop_back();
        return value;
    }

    /// Calls the kill routines, oldest first, and clears the flags. One that fails stays, with those after it.
    Error abandon(MOX_HCONTEXT context);

private:
    std::vector<SuspendDataNode> nodes_;
};

}  // namespace kx
