#include "engine/automation/ole/waiting.h"

#include "engine/core/instance/thread.h"
#include "engine/core/instance/thread_run.h"
#include "platform/messages/pump.h"

namespace kx::automation {

bool HaltsNow(moxThread* thread) {
    if (thread == nullptr || thread->state != ThreadState::Running || !IsHaltRequested(*thread)) return false;
    if (thread->pending.code != Error::Halted) thread->postHalt();
    return true;
}

bool PauseForBusyServer(moxThread* thread) {
    constexpr int kPauseMilliseconds = 10;
    platform::WaitForMessages(kPauseMilliseconds);
    return !HaltsNow(thread);
}

}  // namespace kx::automation
