// The state of a client's runs, and the statement callback that pauses, steps and stops a script as that state says.
#pragma once

#include <kx/host.h>

#include <optional>

#include "engine/core/values/errors.h"

namespace kx::host {

struct ClientRecord;

enum class RunState : int16_t {
    Running = KXRS_RUNNING,
    Paused = KXRS_PAUSED,
    Stopped = KXRS_STOPPED,
    StepInto = KXRS_STEPINTO,
    StepOver = KXRS_STEPOVER,
    StepOut = KXRS_STEPOUT,
};

struct Runs {
    int depth = 0;                       ///< Those in progress, qzRunScript's included.
    HMOXTHREAD currentThread = nullptr;  ///< That of the innermost run, or the one whose statement callback this is.
    HMOXTHREAD runningThread = nullptr;  ///< That of the outermost KXRUN: the one that the state governs.
    HMOXTHREAD waitingThread = nullptr;  ///< The one that a pause holds in its statement callback.

    RunState state = RunState::Stopped;
    bool ignoresNextPause = false;  ///< The editor that asked for the next run has gone, so nobody would continue it.
    bool hasStateChanged = false;   ///< Since the editor was last told.

    /// Where a step over or out began.
    HMOXTHREAD breakThread = nullptr;
    int breakDepth = 0;

    /// A line where a thread has paused at the start of a statement, until its statement callback comes again.
    struct Place {
        HMOXTHREAD thread = nullptr;
        HMOXMODULE module = 0;
        int line = 0;
        int depth = 0;
        bool operator==(const Place&) const = default;
    };
    std::optional<Place> pausedAt;

    /// Also while the editor is being told of its start or its end.
    bool isInProgress() const { return depth > 0 || runningThread; }
    /// The thread that is paused, or null.
    HMOXTHREAD paused() const { return state == RunState::Paused ? waitingThread : nullptr; }
};

/// Changes the state if the present one allows it, and returns the state before.
RunState SetRunState(ClientRecord& client, RunState request);

/// Installs the statement callback with the period of a script that is left to run.
Error InstallStatementCallback(ClientRecord& client);

}  // namespace kx::host
