#include "engine/core/interpreter/runtime_call.h"

#include <utility>

#include "engine/core/instance/thread.h"

namespace kx {

EscapePoint*& InnermostEscapePoint() {
    static EscapePoint* innermost = nullptr;
    return innermost;
}

void BeginRuntimeCall(moxThread& thread) {
    ++thread.hostCallDepth;
    RestoreFpuControl(thread.hostFpu);
}

void EndRuntimeCall(moxThread& thread) {
    --thread.hostCallDepth;
    thread.enter();
    // There is no telling how long the host took.
    thread.machine.budget = 0;
}

RuntimeCall::RuntimeCall(moxThread* thread)
    : thread_{thread != nullptr && thread->state == ThreadState::Running ? thread : nullptr},
      outerEscape_{std::exchange(InnermostEscapePoint(), nullptr)} {
    if (thread_ != nullptr) BeginRuntimeCall(*thread_);
}

RuntimeCall::~RuntimeCall() {
    InnermostEscapePoint() = outerEscape_;
    if (thread_ != nullptr) EndRuntimeCall(*thread_);
}

}  // namespace kx
