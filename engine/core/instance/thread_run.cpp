#include "engine/core/instance/thread_run.h"

#include <utility>

#include "engine/core/instance/host_call.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/frames.h"
#include "engine/core/interpreter/object_modules.h"
#include "engine/core/interpreter/redim.h"
#include "engine/core/interpreter/run_driver.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/core/modules/loader.h"
#include "platform/messages/pump.h"

namespace kx {
namespace {

/// Runs started from inside other runs recurse on the machine stack.
constexpr int kMaxNestedRuns = 128;

/// A stretch in which a thread is running, from an export's entry to its return.
class RunScope {
public:
    explicit RunScope(moxThread& thread)
        : outerThread_{CurrentThread()},
          outerEscape_{std::exchange(InnermostEscapePoint(), nullptr)},
          outerFaultRoutine_{SetFpErrorRoutine([](Error code) { INTERPERRORDINO(ToStatus(code)); })} {
        thread.hostFpu = fpu_.host();
        thread.state = ThreadState::Running;
        thread.enter();
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    ~RunScope() {
        SetFpErrorRoutine(outerFaultRoutine_);
        InnermostEscapePoint() = outerEscape_;
        SetCurrentThread(moxThread::fromHandle(outerThread_));
    }

private:
    EngineFpuScope fpu_;
    // Counts the run, which may have started inside another. A host's handler that started it from inside a dispatch
    // has its events handled in the run's waits again.
    platform::NestedRun nested_;
    moxThread* outerThread_;
    EscapePoint* outerEscape_;
    FpErrorRoutine outerFaultRoutine_;
};

/// Drops whatever frames are left and makes the thread idle.
void EndRun(moxThread& thread) {
    interpreter::Machine& machine = thread.machine;
    while (machine.hasFrame()) interpreter::UnwindCallFrame(thread);
    if (const auto call = std::move(thread.hostCall)) call->finish();
    FreeRetiredArrays(thread);

    machine.registers = {};
    machine.suspendedInCall = machine.suspendsAtStatement = machine.inPrologue = machine.tracing = false;
    machine.alreadyReported = nullptr;
    thread.suspension.requested = thread.suspension.resuming = false;
    thread.pending = {};
    thread.haltRequested = false;
    thread.commandLine.clear();
    thread.state = ThreadState::Idle;
}

/// Settles the thread's state after the interpreter has given `status`.
Error FinishStretch(moxThread& thread, Error status) {
    if (status == Error::None && thread.pending.code == Error::Halted) status = Error::Halted;
    if (status == Error::None || status == Error::Halted) {
        thread.state = ThreadState::Running;
        EndRun(thread);
    } else if (thread.hostCall) {
        thread.hostCall->copyBack();
    }
    return status;
}

/// Runs a procedure on an idle thread. `pushArguments` may raise.
template <class PushArguments>
Error ExecuteOnThread(moxThread& thread, ModuleRecord& module, uint16_t procedure, void* object,
                      PushArguments pushArguments) {
    if (platform::NestedRun::depth() >= kMaxNestedRuns) return Error::OutOfStackSpace;
    const RunScope scope{thread};
    thread.error = {};
    thread.suspension.requested = false;
    thread.machine.registers.top = thread.machine.stack.begin();
    try {
        const ModuleLock lock{module};
        pushArguments();
        interpreter::EnterModuleProcedure(thread, module, procedure, object);
    } catch (...) {
        thread.hostCall.reset();
        EndRun(thread);
        return CurrentExceptionAsError();
    }
    return FinishStretch(thread, interpreter::RunThread(thread));
}

/// The thread may not survive this: the host hears of the unload.
void UnloadKeptModule(moxThread& thread) {
    if (const HMOXMODULE module = std::exchange(thread.keptModule, 0)) UnloadModule(thread.owner(), module);
}

}  // namespace

Error StartMain(moxThread& thread, ModuleRecord& module, uint16_t procedure, std::string_view commandLine,
                void* object) {
    return ExecuteOnThread(thread, module, procedure, object, [&] {
        if (!module.procedures[procedure].prototype.parameterTypes.empty()) thread.raise(Error::ProcedureNotFound);
        thread.commandLine = commandLine;
    });
}

Error CallProcedure(moxThread& thread, HMOXMODULE moduleHandle, int procedure, void* const* arguments, void* object) {
    if (thread.state != ThreadState::Idle) return Error::ThreadNotIdle;
    ModuleRecord* const module = thread.owner().state<ModuleTable>().find(moduleHandle);
    if (module == nullptr) return Error::BadModuleHandle;
    if (const Error status = CheckModuleObject(*module, object); Failed(status)) return status;
    if (procedure < 0 || static_cast<size_t>(procedure) >= module->procedures.size()) return Error::ProcedureNotFound;
    if (const Error status = BindModule(moduleHandle, thread.owner()); Failed(status)) return status;

    const auto index = static_cast<uint16_t>(procedure);
    return ExecuteOnThread(thread, *module, index, object, [&] {
        thread.hostCall = std::make_unique<HostCall>(thread, *module, module->procedures[index].prototype, arguments);
    });
}

Error ResumeThread(moxThread& thread, ResumeMode mode) {
    if (thread.state != ThreadState::Stopped && thread.state != ThreadState::Suspended)
        return Error::ResumeWithoutError;
    if (platform::NestedRun::depth() >= kMaxNestedRuns) return Error::OutOfStackSpace;
    if (thread.state == ThreadState::Stopped) thread.error.clear();

    // The mode is then meant for the dialog function that the thread waits for, and the dialog passes it on.
    thread.suspension.resumeMode = static_cast<int16_t>(mode);
    const bool waitsForFunction = thread.runningDialog != nullptr && thread.runningDialog->functionThread() != nullptr;
    if (mode == ResumeMode::Next && thread.machine.suspendedInCall && waitsForFunction) mode = ResumeMode::Quietly;

    Error status;
    {
        const RunScope scope{thread};
        status = FinishStretch(thread, interpreter::RunThread(thread, mode));
    }
    if (thread.state == ThreadState::Idle) UnloadKeptModule(thread);
    return status;
}

Error HaltThread(moxThread& thread) {
    if (thread.state == ThreadState::Idle) return Error::None;
    return thread.state == ThreadState::Running ? thread.postHalt() : AbortSuspendedThread(thread);
}

bool IsHaltRequested(const moxThread& thread) {
    return thread.haltRequested || thread.owner().control.haltRequested || thread.pending.code == Error::Halted;
}

Error AbortSuspendedThread(moxThread& thread) {
    {
        // It counts as running meanwhile, so that no routine called from here can resume, abort or destroy it.
        const ThreadState state = thread.state;
        const RunScope scope{thread};
        Error status;
        {
            const RuntimeCall call{thread};
            status = thread.suspension.abandon(thread.handle());
        }
        if (Failed(status)) {
            thread.state = state;
            return status;
        }
        // There is no result, and the host had its arguments back when the run stopped. They may well be gone by now.
        thread.hostCall.reset();
        EndRun(thread);
    }
    UnloadKeptModule(thread);
    return Error::None;
}

}  // namespace kx
