// Waiting for another program without a time limit, which only a halt of the waiting script ends.
#pragma once

#include <kx/automation.h>

namespace kx {
class moxThread;
}

namespace kx::automation {

/// Whether the thread, which may be null, has been asked to halt. The halt is then its pending error, so that the
/// failure of the abandoned call is not taken for one that the script could trap.
bool HaltsNow(moxThread* thread);

/// Serves messages for a moment. False if the thread is to halt.
bool PauseForBusyServer(moxThread* thread);

/// Makes a call again for as long as its server is busy.
template <class Attempt>
HRESULT RetryIfCallRejected(moxThread* thread, Attempt&& attempt) {
    for (;;) {
        const HRESULT outcome = attempt();
        if (outcome != RPC_E_CALL_REJECTED) return outcome;
        if (!PauseForBusyServer(thread)) return RPC_E_CALL_CANCELED;
    }
}

}  // namespace kx::automation
