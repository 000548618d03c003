// The script threads of an instance: creating and destroying them, and stopping them all at its end.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/values/errors.h"

namespace kx {

class Instance;
class moxThread;

/// `instance.state<ThreadList>()`.
struct ThreadList {
    ThreadList();
    ~ThreadList();

    std::vector<std::unique_ptr<moxThread>> threads;  ///< Newest last.
};

/// Makes an idle thread with `valueCount` host values and tells the host's listeners.
Error CreateThread(Instance& instance, int valueCount, moxThread*& thread);

/// Halts the thread and destroys it. A running one is only asked to halt, with Error::ThreadIsRunning.
Error DestroyThread(moxThread& thread);

/// Brings every stopped or suspended thread to its end. Gives Error::ThreadIsRunning if one is running, which then
/// halts at its next statement.
Error StopThreads(Instance& instance);

/// Destroys all the threads, after StopThreads has succeeded.
void DestroyThreads(Instance& instance);

}  // namespace kx
