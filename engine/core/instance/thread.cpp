/*
 * Keeps a set of all threads that exist, against which handles are checked before use, and a
 * pointer to the current one. Errors travel in two ways: the sink throws RaisedError at once,
 * while a posted error waits in `pending` until raisePendingError throws it. Requests to suspend
 * and posted errors set the machine's budget to 0 and tell the host through notifyState. The
 * queries about module, class and position are answered from the machine's state.
 */
#include "engine/core/instance/thread.h"

#include <unordered_set>
#include <utility>

#include "engine/core/instance/host_call.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/interpreter/prepared_procedure.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/values/object_handle.h"

namespace kx {
namespace {

/// No error that a routine posts has a higher one.
constexpr int16_t kHaltPriority = 0x7F00;

moxThread* currentThread = nullptr;

/// Never destroyed: a host may end its instance from a static destructor.
std::unordered_set<HMOXTHREAD>& LiveThreads() {
    static auto* const live = new std::unordered_set<HMOXTHREAD>;
    return *live;
}

}  // namespace

moxThread* CurrentThread() {
    return currentThread;
}

void SetCurrentThread(moxThread* thread) {
    currentThread = thread;
}

// Works from the oldest node on. Each is copied and removed before its kill routine runs, so that
// routine never finds its own node in the list. A failed one goes back to the front: of A, B and C
// with B failing, B and C remain, the flags keep their values, and the next call starts at B.
Error Suspension::abandon(MOX_HCONTEXT context) {
    while (!nodes_.empty()) {
        const SuspendDataNode oldest = nodes_.front();
        nodes_.erase(nodes_.begin());
        const Error status = oldest.kill != nullptr ? ToError(oldest.kill(context, oldest.value)) : Error::None;
        if (Failed(status)) {
            nodes_.insert(nodes_.begin(), oldest);
            return status;
        }
    }
    requested = resuming = false;
    return Error::None;
}

void moxThread::Sink::raise(Error code, uint32_t flags) {
    throw RaisedError{code, (flags & kRaiseUntrappable) == 0};
}

void moxThread::Sink::report(Error code, std::string_view text) {
    throw RaisedError{code, true, ErrorMessage{text, thread_.messageEncoding()}};
}

moxThread::moxThread(Instance& instance)
    : Context{{.instance = &instance, .thread = this, .heap = &instance.heap, .sink = &sink_}}, sink_{*this} {
    LiveThreads().insert(this);
}

moxThread::~moxThread() {
    // What is attached goes first, while fromHandle still finds this thread.
    attached_.clear();
    LiveThreads().erase(this);
    if (currentThread == this) currentThread = nullptr;
}

moxThread* moxThread::fromHandle(HMOXTHREAD handle) {
    // The routines of a running script ask for its thread all the time.
    const bool isLive = handle != nullptr && (handle == currentThread || LiveThreads().contains(handle));
    return isLive ? static_cast<moxThread*>(handle) : nullptr;
}

Error moxThread::requestSuspension() {
    suspension.requested = true;
    machine.budget = 0;
    return notifyState(MOX_STATE_SUSPEND_REQUESTED);
}

Error moxThread::postHalt() {
    return PostContextError(*this, {.code = Error::Halted, .priority = kHaltPriority});
}

void moxThread::enter() {
    SetCurrentInstance(instance());
    currentThread = this;
    SetEngineFpuControl();
}

void moxThread::raiseUntrappable(Error code) {
    throw RaisedError{code, false};
}

std::optional<uint16_t> moxThread::instructionOffset() {
    if (!machine.hasFrame()) return std::nullopt;
    const interpreter::Registers& registers = machine.registers;
    // `next` wins when it is set; otherwise the position is that of the current instruction.
    return machine.frame().procedure->originOf(registers.next != nullptr ? registers.next : registers.current).offset;
}

bool moxThread::setInstructionOffset(uint16_t offset) {
    // A suspended call has to be made again, or abandoned, before the run can go anywhere else.
    if (!machine.hasFrame() || machine.suspendedInCall) return false;
    const PreparedProcedure& procedure = *machine.frame().procedure;
    if (offset >= procedure.entry().code.size()) return false;
    machine.registers.next = procedure.stepAt(offset);
    // A running thread keeps `current`, which belongs to the instruction in progress. Otherwise
    // both registers move, so that they agree on the new place.
    if (state != ThreadState::Running) machine.registers.current = machine.registers.next;
    return true;
}

std::optional<void*> moxThread::currentObject() {
    // Without a frame the result holds a null pointer; it is not an empty optional, unlike in the
    // queries below.
    return machine.hasFrame() ? ObjectOfHandle(machine.frame().object) : nullptr;
}

std::optional<uint32_t> moxThread::currentModule() {
    // A module being entered takes precedence over that of the innermost frame.
    if (machine.enteringModule != nullptr) return machine.enteringModule->handle;
    if (!machine.hasFrame()) return std::nullopt;
    return machine.module().handle;
}

std::optional<TypeHandle> moxThread::currentClass() {
    // 0 means no class and passes the question on: with 0 here, no module being entered and a
    // frame whose module has class 7, the answer is class 7.
    uint16_t number = machine.dynamicClass;
    if (number == 0 && machine.enteringModule != nullptr) number = machine.enteringModule->classNumber;
    if (number == 0 && machine.hasFrame()) number = machine.module().classNumber;
    if (number == 0) return std::nullopt;
    return TypeHandle{TypeCode::ClassObject, number};
}

std::optional<intptr_t> moxThread::currentClassObject() {
    const auto type = currentClass();
    const moxClassSymbol* const symbol = type ? ClassByNumber(owner(), type->number) : nullptr;
    if (symbol == nullptr) return std::nullopt;
    return symbol->applicationValue;
}

void moxThread::raisePendingError() {
    if (!hasPendingError()) return;
    const bool isHandling = machine.hasFrame() && machine.frame().has(interpreter::CallFrame::kInHandler);
    // A deferrable error stays pending while the innermost frame is in its handler, and a later
    // call raises it.
    if (isHandling && (pending.extra & PendingError::kDeferInHandler) != 0) return;
    // Emptied before the throw, so the same error is not raised twice. A halt is thrown as
    // untrappable.
    const PendingError error = std::exchange(pending, {});
    throw RaisedError{error.code, error.code != Error::Halted, error.text};
}

void moxThread::errorPosted() {
    machine.budget = 0;
    notifyState(pending.code == Error::Halted ? MOX_STATE_HALT_POSTED : MOX_STATE_ERROR_POSTED);
}

Error moxThread::notifyState(int16_t reason) {
    if (stateCallback == nullptr) return Error::None;
    // Our caller may be the host or a builtin, so this is no RuntimeCall: it must find things as it left them.
    moxThread* const outerThread = currentThread;
    // With no escape point set, code under the callback cannot find one that lies beyond the
    // host's frames.
    EscapePoint* const outerEscape = std::exchange(InnermostEscapePoint(), nullptr);
    ++hostCallDepth;
    const MOXSTATUS answer = stateCallback(reason, handle(), stateCallbackData);
    --hostCallDepth;
    InnermostEscapePoint() = outerEscape;
    // The callback may have destroyed the outer thread; fromHandle then gives null instead of a
    // dangling pointer.
    currentThread = fromHandle(outerThread);
    return ToError(answer);
}

}  // namespace kx
