// Calls of members that were declared to the compiler but are reached through IDispatch.
#pragma once

#include <kx/invoke.h>

namespace kx {
class moxThread;
}

namespace kx::automation {

/// Makes the call that the record describes. Our own failures are raised; the object's are left pending.
void DispatchCall(moxThread& thread, const InvokeRecord& record);

}  // namespace kx::automation
