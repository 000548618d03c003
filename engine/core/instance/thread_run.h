// Starting, resuming and halting the run of a thread. The statuses are those that <kx/thread.h> describes;
// nothing here throws.
#pragma once

#include <kx/thread.h>

#include <cstdint>
#include <string_view>

#include "engine/core/values/errors.h"

namespace kx {

class moxThread;
struct ModuleRecord;

enum class ResumeMode : int16_t {
    Retry = MOX_RESUME_RETRY,
    Next = MOX_RESUME_NEXT,
    Quietly = MOX_RESUME_QUIETLY,
};

/// Runs a Sub without parameters on an idle thread. The caller has checked `object` against the module. If the run
/// is not over afterwards (the thread is not idle), a caller that loaded the module sets `thread.keptModule`.
Error StartMain(moxThread& thread, ModuleRecord& module, uint16_t procedure, std::string_view commandLine,
                void* object);

/// MOXCALLPROCOBJECT.
Error CallProcedure(moxThread& thread, HMOXMODULE module, int procedure, void* const* arguments, void* object);

Error ResumeThread(moxThread& thread, ResumeMode mode);

/// Posts the halt to a running thread, and aborts a stopped or suspended one.
Error HaltThread(moxThread& thread);

/// Whether a builtin that waits should give up, because the run is to end.
bool IsHaltRequested(const moxThread& thread);

/// Runs the kill routines, drops the frames and leaves the thread idle, unless a kill routine fails.
Error AbortSuspendedThread(moxThread& thread);

}  // namespace kx
