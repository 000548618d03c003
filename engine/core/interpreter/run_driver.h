// The loop that runs a thread's steps, and what becomes of an error that unwinds to it.
#pragma once

#include "engine/core/instance/thread_run.h"
#include "engine/core/values/errors.h"

namespace kx::interpreter {

/// Runs a thread from the start of its outermost frame, which has been built. Gives 0 when that procedure returns.
/// Otherwise the frames stay, and the thread is Suspended or Stopped unless the status is Error::Halted.
Error RunThread(moxThread& thread);

/// The same from where a run has stopped.
Error RunThread(moxThread& thread, ResumeMode mode);

}  // namespace kx::interpreter
