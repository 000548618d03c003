// The state of a client's runs, and the statement callback that pauses, steps and stops a script as that state says.
#pragma once

#include <kx/host.h>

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

    RunState state = RunState::Stopped;
    bool hasStateChanged = false;  ///< Since the editor was last told.

    /// Where a step over or out began.
    HMOXTHREAD breakThread = nullptr;
    int breakDepth = 0;
};

/// Changes the state if the present one allows it, and returns the state before.
RunState SetRunState(ClientRecord& client, RunState request);

/// Installs the statement callback with the period of a script that is left to run.
Error InstallStatementCallback(ClientRecord& client);

}  // namespace kx::host
