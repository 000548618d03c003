// Building and dropping call frames, with everything that a frame owns.
#pragma once

#include <cstdint>

#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/prepared_procedure.h"

namespace kx::interpreter {

/// Fills in the record below a new frame.
[[gnu::always_inline]] inline void BuildFrameHeader(std::byte* frame, PreparedProcedure& procedure,
                                                    const Step* returnTo, std::byte* callerFrame, uint32_t object,
                                                    uint32_t moduleData) {
    // Field by field: the rest is only read after it has been set.
    CallFrame& header = CallFrame::Of(frame);
    header.returnTo = returnTo;
    header.procedure = &procedure;
    header.self = SlotOf(frame);
    header.caller = SlotOf(callerFrame);
    header.object = object;
    header.moduleData = moduleData;
    header.zero = 0;
    header.flags = 0;
    header.onError = CallFrame::OnError::None;
    header.handlerOffset = 0;
}

/// Calls a procedure of the innermost frame's module, whose arguments have been pushed: builds its frame, and has the
/// run go on at its first step. Raises error 28 in the caller.
void EnterProcedure(moxThread& thread, PreparedProcedure& procedure);

/// The same from outside the procedure's module, or from the host. An object module needs an `object`.
void EnterModuleProcedure(moxThread& thread, ModuleRecord& module, uint16_t procedure, void* object);

/// Drops the innermost frame and its arguments, and has the run go on after the call; with no caller, the run is over.
/// Gives the error of whatever failed in releasing the locals. An error that was pending stays so.
Error PopCallFrame(moxThread& thread);

/// The same where the caller's statement will never see the result. What fails on the way is ignored.
void UnwindCallFrame(moxThread& thread);

/// Returns from the innermost procedure, and raises such an error in the caller.
void LeaveProcedure(moxThread& thread);

/// Empties the innermost frame's pending-release list.
inline void ReleasePendingTemporaries(moxThread& thread) {
    CallFrame& frame = thread.machine.frame();
    if (frame.has(CallFrame::kHasTemporaries)) thread.machine.releases.release(thread, frame);
}

/// Gives up the statement that the innermost frame is in the middle of: its operands, its Print line, its Input.
void AbandonStatement(moxThread& thread);

/// Has the run go on with the statement after `statement` of the innermost procedure; after the last, in the caller.
void SkipToNextStatement(moxThread& thread, size_t statement);

}  // namespace kx::interpreter
