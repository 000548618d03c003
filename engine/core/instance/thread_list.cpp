/*
 * Keeps the threads of an instance in one vector that owns them, and takes them through creation,
 * halting and destruction. A new thread is on the list before the listeners hear of it, and is off
 * the list before it is destroyed, so that code called at either point finds the list in order.
 * Stopping works from the newest active thread backwards and searches again after each step,
 * because a resumed run can change the list.
 */
#include "engine/core/instance/thread_list.h"

#include <algorithm>

#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/instance/thread_run.h"
#include "engine/core/interpreter/ticks.h"

namespace kx {
namespace {

// The thread must be on its instance's list. The reference is dead when this returns.
void Remove(moxThread& thread) {
    auto& threads = thread.owner().state<ThreadList>().threads;
    const auto place =
        std::find_if(threads.begin(), threads.end(), [&](const auto& each) { return each.get() == &thread; });
    // Off the list before it goes: what is attached to it may create or destroy others.
    const std::unique_ptr<moxThread> removed = std::move(*place);
    threads.erase(place);
}

moxThread* NewestActiveThread(Instance& instance) {
    const ThreadList* const list = instance.findState<ThreadList>();
    if (list == nullptr) return nullptr;
    const auto& threads = list->threads;
    const auto found = std::find_if(threads.rbegin(), threads.rend(),
                                    [](const auto& thread) { return thread->state != ThreadState::Idle; });
    return found != threads.rend() ? found->get() : nullptr;
}

/// Asks the thread to halt, or the innermost of the dialog functions that it waits for, and that one's caller.
void RequestHalt(moxThread& thread) {
    moxThread* caller = nullptr;
    moxThread* innermost = &thread;
    while (innermost->runningDialog != nullptr && innermost->runningDialog->functionThread() != nullptr) {
        caller = innermost;
        innermost = innermost->runningDialog->functionThread();
    }
    // If A waits for dialog function B, and B for C, then C and B are flagged but A is not.
    innermost->haltRequested = true;
    if (caller != nullptr) caller->haltRequested = true;

    const bool isInDialogFunction = thread.runningDialog != nullptr && thread.runningDialog->stateWord() != 0;
    // A period of 1 makes the run report at its next statement, where it meets the request.
    if (caller == nullptr && !isInDialogFunction) thread.owner().state<StatementCallback>().setPeriod(1);
}

}  // namespace

// Defined here because destroying the vector's elements needs the complete moxThread, which the
// header only declares.
ThreadList::ThreadList() = default;
ThreadList::~ThreadList() = default;

Error CreateThread(Instance& instance, int valueCount, moxThread*& thread) {
    thread = nullptr;
    auto created = std::make_unique<moxThread>(instance);
    if (const Error status = created->Resize(valueCount, moxThread::kReservedSlots); Failed(status)) return status;
    created->Set(moxThread::kInstanceSlot, reinterpret_cast<intptr_t>(static_cast<HMOX>(&instance)));
    thread = instance.state<ThreadList>().threads.emplace_back(std::move(created)).get();
    NotifyCallbacks(CallbackKind::ThreadCreated, *thread);
    return Error::None;
}

Error DestroyThread(moxThread& thread) {
    if (const Error status = HaltThread(thread); Failed(status)) return status;
    // The host may have heard of an unload meanwhile, and destroyed it then.
    if (moxThread::fromHandle(&thread) == nullptr) return Error::None;
    // A running thread gets here with its halt posted but not yet carried out, and must not be
    // destroyed beneath its own run.
    if (thread.state != ThreadState::Idle) return Error::ThreadIsRunning;
    Remove(thread);
    return Error::None;
}

Error StopThreads(Instance& instance) {
    while (moxThread* thread = NewestActiveThread(instance)) {
        RequestHalt(*thread);
        if (thread->state == ThreadState::Running) return Error::ThreadIsRunning;
        // The halt was requested first, so the resumed run should end by itself at its next
        // report. A thread that is still active afterwards is aborted below.
        ResumeThread(*thread, ResumeMode::Retry);
        if (moxThread::fromHandle(thread) == nullptr || thread->state == ThreadState::Idle) continue;
        if (const Error status = AbortSuspendedThread(*thread); Failed(status)) return status;
    }
    return Error::None;
}

void DestroyThreads(Instance& instance) {
    const ThreadList* const list = instance.findState<ThreadList>();
    if (list == nullptr) return;
    const auto& threads = list->threads;
    while (!threads.empty()) Remove(*threads.back());
}

}  // namespace kx
