// A script thread: the state of one run, and the execution context that the routines it calls are given.
// Starting, resuming and halting runs is thread_run.h; the interpreter's share is `machine`.
#pragma once

#include <kx/thread.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/instance/attached_state.h"
#include "engine/core/instance/thread_suspension.h"
#include "engine/core/interpreter/machine.h"
#include "engine/core/values/context.h"
#include "engine/core/values/fpu_control.h"
#include "engine/core/values/value_array.h"

/// What a thread handle points to; always a kx::moxThread.
struct _TAGHMOXTHREAD : kx::moxLongArray {};

namespace kx {

class HostCall;

enum class ThreadState : int16_t {
    Idle = MOX_THREAD_IDLE,
    Running = MOX_THREAD_RUNNING,
    Stopped = MOX_THREAD_STOPPED,  ///< On an error or a Stop statement.
    Suspended = MOX_THREAD_SUSPENDED,
};

/// The last error: what Err, Erl, Error$ and MOXGETERRORINFO give.
struct RecordedError {
    HMOXMODULE module = 0;
    int16_t procedure = 0;
    uint16_t line = 0;
    Error code = Error::None;
    ErrorMessage text{};  ///< Empty when the number's standard text applies.

    void clear() {
        line = 0;
        code = Error::None;
    }
};

/// A running dialog, as the threads that show it and run its dialog function see it.
class ThreadDialog {
public:
    /// The thread that shows it.
    virtual moxThread& ownerThread() = 0;
    /// The thread that runs its dialog function; null if there is none.
    virtual moxThread* functionThread() = 0;
    /// Not 0 while its dialog function is being called.
    virtual int16_t stateWord() const = 0;

    /// Around the host's statement callback on the thread that runs its dialog function: the host's windows must be
    /// usable meanwhile, and the focus comes back afterwards.
    virtual void beginStatementCallback() = 0;
    virtual void endStatementCallback() = 0;

protected:
    ~ThreadDialog() = default;
};

class moxThread final : public _TAGHMOXTHREAD, public Context {
public:
    // The reserved slots of its value array.
    static constexpr int kReservedSlots = 3;
    static constexpr int kInstanceSlot = -1;
    static constexpr int kClientDataSlot = -3;

    /// Use CreateThread (thread_list.h). Throws std::bad_alloc.
    explicit moxThread(Instance& instance);
    ~moxThread() override;

    /// The thread behind a handle; null if it is not a live one. The handle is not dereferenced.
    static moxThread* fromHandle(HMOXTHREAD handle);

    Instance& owner() const { return *instance(); }

    /// State that a higher layer keeps for each thread, made on first use.
    template <class State>
    State& attached() {
        return attached_.get<State>(*this);
    }

    /// The innermost frame's state of a Print or Input statement; null between such statements. Only for builtins.
    std::unique_ptr<StatementState>& statementState(StatementKind kind) {
        return machine.frameAttachments().statements[static_cast<size_t>(kind)];
    }

    /// Asks for the thread to be suspended when the routine it is calling returns. Gives the answer of the
    /// thread-state callback, or 0.
    Error requestSuspension();

    /// Has the run end at its next check for a pending error. No other error replaces this one.
    Error postHalt();

    /// Makes this the current thread and its instance the current instance, with the engine's floating-point settings.
    void enter();

    /// Ends the run with `code`, past On Error and the statement callback.
    [[noreturn]] void raiseUntrappable(Error code);

    std::optional<uint16_t> instructionOffset() override;
    bool setInstructionOffset(uint16_t offset) override;
    std::optional<void*> currentObject() override;
    std::optional<uint32_t> currentModule() override;
    std::optional<TypeHandle> currentClass() override;
    std::optional<intptr_t> currentClassObject() override;
    platform::ScriptEncoding textEncoding() const override;
    void raisePendingError() override;
    void errorPosted() override;

    interpreter::Machine machine;
    ThreadState state = ThreadState::Idle;
    RecordedError error;
    Suspension suspension;
    /// The next report to the host ends the run instead.
    bool haltRequested = false;

    /// As it comes from outside, in UTF-8: Command$ spells it as the script that asks does.
    std::string commandLine;
    /// The module that MOXRUN loaded, to be unloaded when the stopped or suspended run is over; 0 if none.
    HMOXMODULE keptModule = 0;
    /// The host's arguments and result, while the procedure it called is active.
    std::unique_ptr<HostCall> hostCall;
    /// The host's floating-point settings, for the routines that the run calls.
    FpuRecord hostFpu;
    /// How many calls from the run into the host's code are under way. Meanwhile no fault is the script's.
    int hostCallDepth = 0;

    MOXTHREADSTATEPROC stateCallback = nullptr;
    intptr_t stateCallbackData = 0;

    uintptr_t parentWindow = 0;
    ThreadDialog* runningDialog = nullptr;  ///< The dialog it shows.
    ThreadDialog* servedDialog = nullptr;   ///< The dialog whose function it runs.

private:
    /// Unwinds to the run driver.
    class Sink final : public moxErrorSink {
    public:
        explicit Sink(moxThread& thread) : thread_{thread} {}
        Instance* owner() override { return &thread_.owner(); }
        void raise(Error code, uint32_t flags) override;
        void report(Error code, std::string_view text) override;

    private:
        moxThread& thread_;
    };

    Error notifyState(int16_t reason);

    Sink sink_;
    AttachedState attached_;
};

/// The thread whose script is running or has called the host; null between runs.
moxThread* CurrentThread();
void SetCurrentThread(moxThread* thread);

}  // namespace kx
