#include "engine/host/run_states.h"

#include <kx/host_hooks.h>

#include <optional>
#include <utility>

#include "engine/core/exports/entries.h"
#include "engine/host/client.h"
#include "engine/host/editing.h"
#include "engine/host/link/remote_client.h"
#include "platform/messages/pump.h"

namespace kx::host {

namespace {

constexpr int16_t kTickMilliseconds = 100;
constexpr int16_t kEveryStatement = 1;

/// How long a paused script sleeps between two calls of the host, when nothing wakes it.
constexpr int kPauseMilliseconds = 20;

Error SetCallbackPeriod(ClientRecord& client, int16_t period) {
    return ToError(
        MOXSETCALLBACKEX(client.instance, reinterpret_cast<MOXPROC>(_KXEXECCALLBACK), period, MOX_CALLBACK_EXTENDED));
}

bool IsAllowed(RunState from, RunState to) {
    using enum RunState;
    switch (to) {
        case Running: return from == Paused || from == Stopped;
        case Paused:
        case Stopped: return from != to;
        case StepInto:
        case StepOver:
        case StepOut: return from == Paused;
    }
    return false;
}

std::optional<ThreadInfo> InfoOf(HMOXTHREAD thread) {
    ThreadInfo info;
    return MOXGETTHREADINFO(thread, &info, sizeof info) == 0 ? std::optional{info} : std::nullopt;
}

/// Whether `start` runs on behalf of `target`, directly or not.
bool IsFrameInThreadChain(HMOXTHREAD target, HMOXTHREAD start) {
    for (auto info = InfoOf(start); info && info->callerThread; info = InfoOf(info->callerThread)) {
        if (info->callerThread == target) return true;
    }
    return false;
}

bool HasStepEnded(const Runs& runs, int depth) {
    if (runs.state == RunState::StepInto) return true;
    if (runs.currentThread != runs.breakThread) return !IsFrameInThreadChain(runs.breakThread, runs.currentThread);
    return runs.state == RunState::StepOver ? depth <= runs.breakDepth : depth < runs.breakDepth;
}

bool HasBreakpointAt(HMOX instance, const ThreadInfo& place) {
    for (int16_t slot = 0; slot < MOX_BREAKPOINT_SLOTS; ++slot) {
        BreakpointLocation location;
        if (MOXGETBREAKPOINT(instance, slot, &location, sizeof location) == 0 && location.module == place.module &&
            location.line == place.line) {
            return true;
        }
    }
    return false;
}

Error AskHost(ClientRecord& client, Error code) {
    return ToError(client.host.onStatement(&client, client.host.data, ToStatus(code)));
}

/// Keeps the script where it is for as long as the state is Paused, and tells the editor of each change.
Error WaitWhilePaused(ClientRecord& client, bool isAtBreakpoint) {
    Runs& runs = client.runs;
    const auto outcome = [&] { return runs.state == RunState::Stopped ? Error::Halted : Error::None; };
    do {
        if (const Error answer = AskHost(client, Error::None); Failed(answer)) return answer;
        if (runs.state == RunState::Paused && !runs.hasStateChanged) platform::WaitForMessages(kPauseMilliseconds);
        // The next statement pauses again, and that is soon enough to tell.
        if (runs.state == RunState::StepInto) break;
        if (std::exchange(runs.hasStateChanged, false))
            AnnounceRunState(client, isAtBreakpoint ? Error::Breakpoint : outcome());
    } while (runs.state == RunState::Paused || runs.hasStateChanged);
    return outcome();
}

/// Whether the run pauses at this statement, as the state stands.
bool PausesHere(const Runs& runs, int depth) {
    return runs.state == RunState::Paused ||
           (runs.state != RunState::Running && runs.state != RunState::Stopped && HasStepEnded(runs, depth));
}

/// `mustPause` for a breakpoint, and for a Stop statement that the host has left to the debugger. A pause at the start
/// of a statement remembers `place`.
Error ApplyRunState(ClientRecord& client, Error code, const Runs::Place& place, bool mustPause, bool isAtBreakpoint,
                    bool isAtStatement) {
    Runs& runs = client.runs;
    if (Failed(code)) {
        SetRunState(client, RunState::Stopped);
        return code;
    }
    if (runs.state == RunState::Stopped) return Error::Halted;
    if (!mustPause && !PausesHere(runs, place.depth)) return Error::None;

    SetRunState(client, RunState::Paused);
    runs.waitingThread = runs.currentThread;
    const MOXSTATUS outcome = ExportStatus([&] { return WaitWhilePaused(client, isAtBreakpoint); });
    runs.waitingThread = nullptr;
    if (isAtStatement) runs.pausedAt = place;
    return ToError(outcome);
}

Error OnStatement(ClientRecord& client, HMOXTHREAD thread, Error code) {
    ThreadInfo info;
    if (const Error status = ToError(MOXGETTHREADINFO(thread, &info, sizeof info)); Failed(status))
        return status == Error::OutOfMemory ? status : Error::Internal;
    const Runs::Place place{thread, info.module, info.line, info.depth};
    const bool hasJustPausedHere = std::exchange(client.runs.pausedAt, std::nullopt) == place;
    const bool isStop = code == Error::Suspended;
    bool isAtBreakpoint = code == Error::Breakpoint;
    if (isAtBreakpoint) code = Error::None;

    // A host that never pumps must still be reachable, or nobody could stop an endless loop. But the host's own
    // events wait for DoEvents, or for the host to pump in its callback: a click must not start its handlers inside a
    // statement of a script that does not ask for it.
    platform::PumpOwnMessages();
    const HMOXTHREAD governed = client.runs.runningThread;
    const bool isGoverned = thread == governed || IsFrameInThreadChain(governed, thread);
    // If the editor has just gone, so has its breakpoint, and nobody would end the pause.
    isAtBreakpoint = isAtBreakpoint && isGoverned && HasBreakpointAt(client.instance, info);

    // A pause asks the host while it waits. Asked before that too, the host would see the pause twice at one
    // statement, and a step that it asked for the first time would end where it began.
    const bool pausesAnyway =
        isGoverned && code == Error::None && (isAtBreakpoint || PausesHere(client.runs, info.depth));
    if (!info.callerThread && !pausesAnyway) code = AskHost(client, code);

    // A host that passes a Stop on asks for the thread to be suspended, and the KX calls would end it. With an editor
    // to continue it, the script waits here instead.
    const bool isHeldAtStop = isGoverned && isStop && code == Error::Suspended && HasEditor(client);
    if (isHeldAtStop) code = Error::None;
    if (isHeldAtStop && hasJustPausedHere) {
        // The script has paused on this line already, at a breakpoint or at the end of a step. Pausing again would
        // make the Continue or the step that the user chose there seem to do nothing.
        if (client.runs.state == RunState::Stopped) code = Error::Halted;
    } else if (isGoverned) {
        code = ApplyRunState(client, code, place, isAtBreakpoint || isHeldAtStop, isAtBreakpoint, !isStop);
    }
    if (Failed(code) && info.callerThread) Complete(client.errors.detail, ErrorOfThread(client.instance, thread));
    return code;
}

}  // namespace

Error InstallStatementCallback(ClientRecord& client) {
    return SetCallbackPeriod(client, kTickMilliseconds);
}

RunState SetRunState(ClientRecord& client, RunState request) {
    Runs& runs = client.runs;
    if (!IsAllowed(runs.state, request)) return runs.state;

    if (request == RunState::Running && runs.state == RunState::Stopped) {
        runs.breakThread = nullptr;
        runs.breakDepth = 0;
    } else if (request == RunState::StepOver || request == RunState::StepOut) {
        if (const auto info = InfoOf(runs.currentThread)) {
            runs.breakThread = runs.currentThread;
            runs.breakDepth = info->depth;
        }
    }
    SetCallbackPeriod(client, request == RunState::Running ? kTickMilliseconds : kEveryStatement);
    runs.hasStateChanged = true;
    return std::exchange(runs.state, request);
}

}  // namespace kx::host

using namespace kx;
using namespace kx::host;

int16_t entries::KXRUNSTATE(HKXCLIENT handle, int16_t request) {
    if (const auto remote = FindRemoteClient(handle)) return remote->changeRunState(request);
    ClientRecord* client = FindClient(handle);
    return static_cast<int16_t>(client ? SetRunState(*client, RunState{request}) : RunState::Stopped);
}

MOXSTATUS kx::host::entries::_KXEXECCALLBACK(MOXSTATUS code, MOX_HCONTEXT context) {
    ClientRecord* client = ClientOf(context);
    if (!client) return ToStatus(Error::NoClient);
    HMOXTHREAD thread = nullptr;
    if (::MOXCONTEXT(context, MOX_CONTEXT_THREAD, &thread) != 0) return ToStatus(Error::Internal);

    // A dialog function's thread is current only while it is here, since we do not hear of its end.
    const HMOXTHREAD previous = std::exchange(client->runs.currentThread, thread);
    const MOXSTATUS answer = ExportStatus([&] { return OnStatement(*client, thread, ToError(code)); });
    client->runs.currentThread = previous;
    return answer;
}
