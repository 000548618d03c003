#include "engine/automation/ole/waiting.h"

#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "platform/messages/pump.h"

namespace kx::automation {

bool HaltsNow(moxThread* thread) {
    if (thread == nullptr || thread->state != ThreadState::Running) return false;
    if (thread->pending.code == Error::Halted) return true;
    if (!thread->haltRequested && !thread->owner().control.haltRequested) return false;
    thread->postHalt();
    return true;
}

bool PauseForBusyServer(moxThread* thread) {
    constexpr int kPauseMilliseconds = 10;
    platform::WaitForMessages(kPauseMilliseconds);
    return !HaltsNow(thread);
}

}  // namespace kx::automation
