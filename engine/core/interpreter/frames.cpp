#include "engine/core/interpreter/frames.h"

#include <cstring>
#include <utility>

#include "engine/core/instance/instance.h"
#include "engine/core/interpreter/object_modules.h"
#include "engine/core/values/object_handle.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/core/values/traversal.h"
#include "engine/core/values/variant.h"

namespace kx::interpreter {
namespace {

void MakeRoomFor(moxThread& thread, PreparedProcedure& procedure) {
    if (procedure.entry().code.empty()) thread.raise(Error::ProcedureNotFound);
    procedure.translate();
    EvalStack& stack = thread.machine.stack;
    const std::byte* frame = thread.machine.registers.top + kFrameHeaderSize;
    const bool fits = stack.end() - frame >= procedure.frameSize + procedure.expressionSize;
    if (!fits || !stack.makeRoom(frame, procedure.frameSize)) thread.raise(Error::OutOfStackSpace);
}

void PushFrame(Machine& machine, PreparedProcedure& procedure, ObjectHandle object, uint32_t moduleData) {
    Registers& registers = machine.registers;
    std::byte* const frame = registers.top + kFrameHeaderSize;
    const Step* const returnTo = machine.hasFrame() ? registers.current + 1 : nullptr;
    BuildFrameHeader(frame, procedure, returnTo, registers.frame, object, moduleData);
    std::memset(frame, 0, procedure.frameSize);
    registers = {procedure.firstStep, procedure.firstStep, frame, frame + procedure.frameSize};
}

void EndStatementStates(moxThread& thread) {
    if (!thread.machine.frame().has(CallFrame::kHasAttachments)) return;
    for (auto& slot : thread.machine.attachments.back().statements) {
        if (const auto state = std::move(slot)) state->abandon(thread);
    }
}

void DropAttachments(moxThread& thread) {
    EndStatementStates(thread);
    auto& attachments = thread.machine.attachments;
    if (auto& saved = attachments.back().callerCommandLine) thread.commandLine = std::move(*saved);
    if (auto& crossing = attachments.back().crossing) crossing->leave(thread);
    attachments.pop_back();
}

Error ReleaseLocals(moxThread& thread, const PreparedProcedure& procedure) {
    const Machine& machine = thread.machine;
    if (procedure.walksLocals) {
        std::byte* const frame = machine.registers.frame;
        return WalkVariables(thread, ScopeOf(procedure.module), procedure.entry().locals, frame,
                             frame + procedure.descriptorOffset, WalkMode::ReleaseLocals);
    }
    for (const int32_t offset : procedure.stringLocals) FreeStringDescr(machine.local<StringDescr>(offset));
    for (const int32_t offset : procedure.variantLocals) _MOXVARIANTCLEAR(thread, machine.local<Variant>(offset));
    return thread.hasPendingError() ? TakeContextError(thread) : Error::None;
}

/// The callee may have freed the variables of the caller's object.
Error RefreshModuleData(moxThread& thread) {
    CallFrame& frame = thread.machine.frame();
    ModuleRecord& module = frame.procedure->module;
    if (!module.isObjectModule()) return Error::None;
    void* data = nullptr;
    const Error status = GetObjectModuleData(thread, module, ObjectOfHandle(frame.object), data);
    if (!Failed(status)) frame.moduleData = SlotOf(data);
    return status;
}

Error DropFrame(moxThread& thread) {
    Machine& machine = thread.machine;
    CallFrame& frame = machine.frame();
    PreparedProcedure& procedure = *frame.procedure;

    if (frame.has(CallFrame::kHasAttachments)) DropAttachments(thread);
    ReleasePendingTemporaries(thread);
    const Error released = ReleaseLocals(thread, procedure);
    if (frame.has(CallFrame::kInHandler)) thread.error.clear();

    machine.registers = {.current = frame.returnTo != nullptr ? frame.returnTo - 1 : nullptr,
                         .next = frame.returnTo,
                         .frame = PointerAt<std::byte>(frame.caller),
                         .top = frame.locals() - kFrameHeaderSize - procedure.argumentBytes};
    if (!frame.has(CallFrame::kEnteredModule)) return released;

    --procedure.module.lockCount;
    const Error refreshed = machine.hasFrame() ? RefreshModuleData(thread) : Error::None;
    return Failed(released) ? released : refreshed;
}

bool ReturnsObject(const CallFrame& frame) {
    return frame.caller != 0 && frame.procedure->entry().prototype.resultType.isObject();
}

/// An object that a function returns comes with a reference, which the code after the call takes over. Where that code
/// will not run, the frame that has just become the innermost takes it instead.
void AbandonObjectResult(moxThread& thread) {
    Machine& machine = thread.machine;
    auto* const result = PointerAt<ObjectSlot>(machine.topSlot());
    if (result == nullptr || result->handle == 0) return;
    void* const object = result->object();
    const uint16_t classNumber = result->classNumber();
    result->handle = 0;
    machine.releases.add(thread, machine.frame(), ReleaseList::Kind::Object, object, classNumber);
}

}  // namespace

ModuleRecord& Machine::module() const {
    return frame().procedure->module;
}

FrameAttachments& Machine::frameAttachments() {
    CallFrame& innermost = frame();
    if (!innermost.has(CallFrame::kHasAttachments)) {
        attachments.emplace_back();
        innermost.set(CallFrame::kHasAttachments);
    }
    return attachments.back();
}

void EnterProcedure(moxThread& thread, PreparedProcedure& procedure) {
    MakeRoomFor(thread, procedure);
    const CallFrame& caller = thread.machine.frame();
    PushFrame(thread.machine, procedure, caller.object, caller.moduleData);
}

void EnterModuleProcedure(moxThread& thread, ModuleRecord& module, uint16_t procedure, void* object) {
    PreparedProcedure& prepared = PreparedProcedure::Of(thread.owner(), module, procedure);
    MakeRoomFor(thread, prepared);
    const ObjectHandle handle = HandleOfObject(object);
    void* data = nullptr;
    // Fetching the data calls the host, which must not unload the module meanwhile.
    ++module.lockCount;
    if (const Error status = GetObjectModuleData(thread, module, object, data); Failed(status)) {
        --module.lockCount;
        thread.raise(status);
    }
    PushFrame(thread.machine, prepared, handle, SlotOf(data));
    thread.machine.frame().set(CallFrame::kEnteredModule);
}

Error PopCallFrame(moxThread& thread) {
    Error status = Error::None;
    if (thread.hasPendingError()) [[unlikely]] {
        // Set aside, or the release would take it for one of its own.
        const PendingError waiting = std::exchange(thread.pending, {});
        status = DropFrame(thread);
        thread.pending = waiting;
    } else {
        status = DropFrame(thread);
    }
    if (status != Error::Halted) return status;
    // A halt that a destructor asked for is no failure of this frame.
    thread.postHalt();
    return Error::None;
}

void UnwindCallFrame(moxThread& thread) {
    const bool returnsObject = ReturnsObject(thread.machine.frame());
    PopCallFrame(thread);
    if (returnsObject) AbandonObjectResult(thread);
}

void LeaveProcedure(moxThread& thread) {
    const bool returnsObject = ReturnsObject(thread.machine.frame());
    const Error status = PopCallFrame(thread);
    if (!Failed(status) || !thread.machine.hasFrame()) return;
    if (returnsObject) AbandonObjectResult(thread);
    thread.raise(status);
}

void AbandonStatement(moxThread& thread) {
    Machine& machine = thread.machine;
    machine.registers.top = machine.registers.frame + machine.frame().procedure->frameSize;
    EndStatementStates(thread);
    ReleasePendingTemporaries(thread);
}

void SkipToNextStatement(moxThread& thread, size_t statement) {
    const PreparedProcedure& procedure = *thread.machine.frame().procedure;
    if (statement + 1 >= procedure.statements.size()) return LeaveProcedure(thread);
    thread.machine.registers.next = procedure.firstStepOf(statement + 1);
}

}  // namespace kx::interpreter
