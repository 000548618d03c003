// Calls of script procedures, in the same module and in others, and the way back. The common call and return are
// handlers that touch nothing but the frame; whatever else they may need is left to frames.h.
#include <cstring>
#include <utility>

#include "engine/core/instance/instance.h"
#include "engine/core/interpreter/frames.h"
#include "engine/core/interpreter/inspection.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/core/interpreter/translator.h"
#include "engine/core/modules/loader.h"
#include "engine/core/values/object_handle.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/core/values/traversal.h"
#include "engine/core/values/variant.h"
#include "platform/text/utf8.h"

namespace kx::interpreter {
namespace {

/// A frame up to this size is cleared with a few fixed stores, which may well reach beyond it.
constexpr size_t kSmallFrame = 64;

[[gnu::noinline]] void CallCarefully(const Step* step, std::byte*, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    EnterProcedure(thread, *step->a.procedure);
    YieldAfterCall(thread);
}

template <bool isSmall>
void Call(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    PreparedProcedure& callee = *step->a.procedure;
    std::byte* const calleeFrame = top + kFrameHeaderSize;
    if (thread.machine.stack.limit() - calleeFrame < callee.entryDemand || !Spend(thread)) [[unlikely]] {
        return CallCarefully(step, frame, top, thread);
    }
    const CallFrame& caller = CallFrame::Of(frame);
    BuildFrameHeader(calleeFrame, callee, step + 1, frame, caller.object, caller.moduleData);
    std::memset(calleeFrame, 0, isSmall ? kSmallFrame : callee.frameSize);
    thread.machine.registers.frame = calleeFrame;
    return Continue(callee.firstStep, calleeFrame, calleeFrame + callee.frameSize, thread);
}

void InitialiseLocals(moxThread& thread, const Operands&) {
    const PreparedProcedure& procedure = *thread.machine.frame().procedure;
    std::byte* const frame = thread.machine.registers.frame;
    thread.check(WalkVariables(thread, ScopeOf(procedure.module), procedure.entry().locals, frame,
                               frame + procedure.descriptorOffset, WalkMode::InitialiseLocals));
}

// The steps that leave have the bytes to drop below the frame in `a`, and in `b` whether the result is a Variant.

[[gnu::noinline]] void LeaveCarefully(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    Machine& machine = thread.machine;
    if (CallFrame::Of(frame).has(CallFrame::kInHandler)) thread.raise(Error::NoResume);
    const bool returnsVariant = step->b.numbers[0] != 0;
    LeaveProcedure(thread);
    if (!machine.hasFrame()) return;

    auto* const result = returnsVariant ? PointerAt<Variant>(machine.topSlot()) : nullptr;
    if (result != nullptr && result->is(VarType::Object)) {
        machine.releases.add(thread, machine.frame(), ReleaseList::Kind::Variant, result);
    }
    YieldAfterCall(thread);
}

KX_INLINE void Return(const Step* step, std::byte* frame, moxThread& thread) {
    const CallFrame& header = CallFrame::Of(frame);
    std::byte* const callerFrame = PointerAt<std::byte>(header.caller);
    thread.machine.registers.frame = callerFrame;
    return Continue(header.returnTo, callerFrame, frame - step->a.numbers[0], thread);
}

/// For a procedure whose locals own nothing.
void Leave(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    if (CallFrame::Of(frame).flags != 0) [[unlikely]]
        return LeaveCarefully(step, frame, top, thread);
    return Return(step, frame, thread);
}

/// For one whose locals, or result, may own strings; objects take the careful way.
void ReleaseAndLeave(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    const PreparedProcedure& procedure = *CallFrame::Of(frame).procedure;
    if (CallFrame::Of(frame).flags != 0) [[unlikely]]
        return LeaveCarefully(step, frame, top, thread);
    if (step->b.numbers[0] != 0) {
        const auto* result = PointerAt<Variant>(Load<uint32_t>(frame - step->a.numbers[0] - kSlotSize));
        if (result != nullptr && result->is(VarType::Object)) return LeaveCarefully(step, frame, top, thread);
    }
    for (const int32_t offset : procedure.variantLocals) {
        auto& local = *reinterpret_cast<Variant*>(frame + offset);
        if (local.is(VarType::Object)) [[unlikely]]
            return LeaveCarefully(step, frame, top, thread);
        if (local.is(VarType::String)) _MOXVARIANTCLEAR(thread, local);
    }
    for (const int32_t offset : procedure.stringLocals)
        FreeStringDescr(*reinterpret_cast<StringDescr*>(frame + offset));
    return Return(step, frame, thread);
}

void TranslateLeave(Translator& translator) {
    const PreparedProcedure& procedure = translator.procedure;
    const bool returnsVariant = translator.operand(0) == 1;
    const bool ownsNothing = !returnsVariant && procedure.stringLocals.empty() && procedure.variantLocals.empty();
    translator.flush();
    translator.emit(procedure.walksLocals ? LeaveCarefully
                    : ownsNothing         ? Leave
                                          : ReleaseAndLeave,
                    FieldOf(kFrameHeaderSize + static_cast<int32_t>(procedure.argumentBytes)), FieldOf(returnsVariant));
}

void TranslateCall(Translator& translator) {
    const auto index = static_cast<uint16_t>(translator.operand(0));
    PreparedProcedure& callee = PreparedProcedure::Of(translator.procedure.instance, translator.module, index);
    translator.flush();
    translator.emit(callee.frameSize <= kSmallFrame ? Call<true> : Call<false>, {.procedure = &callee});
    if (callee.entry().prototype.resultType.is(TypeCode::Variant)) translator.defersRelease();
}

// Other scripts.

/// The script that `module` knows by that index, which is loaded if it is not, or no longer, ready to run.
ModuleRecord& ExternalScript(moxThread& thread, ModuleRecord& module, size_t script) {
    const ModuleTable& modules = thread.owner().state<ModuleTable>();
    ModuleRecord* target = modules.find(module.scriptHandles[script]);
    if (target != nullptr && (target->storage != nullptr || target->storageSize == 0 || target->isObjectModule())) {
        return *target;
    }

    ModuleHandle handle = kNoModule;
    Error status;
    {
        const RuntimeCall call{thread};
        status = LoadExternalScript(thread.owner(), module, script, handle);
    }
    if (Failed(status)) {
        // The loader's text names the file or the routine that it could not find, in the encoding that it records: a
        // path in UTF-8, as a host's, or a name of the script being loaded, spelt as that script spells it. The error
        // is the calling module's, which spells it as it spells its own text.
        const LastError& last = thread.owner().lastError;
        if (last.code != status) throw RaisedError{status};
        const std::string text = platform::TextInEncoding(last.text.view(), last.text.encoding(), module.encoding);
        throw RaisedError{status, true, ErrorMessage{text, module.encoding}};
    }
    target = modules.find(handle);
    if (target == nullptr) thread.raise(Error::ModuleNotFound);

    module.scriptHandles[script] = handle;
    for (size_t index = 0; index < module.externalProcedures.size(); ++index) {
        if (module.externalProcedures[index].script == script) module.boundProcedures[index] = -1;
    }
    return *target;
}

uint16_t BindExternalProcedure(moxThread& thread, const ExternDeclEntry& declaration, const ModuleRecord& target) {
    const auto index = target.findProcedure(declaration.name);
    if (!index || target.procedures[*index].isPrivate) thread.raise(Error::ExternalProcedureNotFound);
    if (target.procedures[*index].signature != declaration.signature) thread.raise(Error::ExternalInterfaceMismatch);
    return *index;
}

void CallOtherScript(moxThread& thread, size_t external, int32_t classNumber, void* object) {
    ModuleRecord& module = thread.machine.module();
    const ExternDeclEntry& declaration = module.externalProcedures[external];
    ModuleRecord& target = ExternalScript(thread, module, declaration.script);
    if (target.classNumber != classNumber) thread.raise(Error::ExternalProcedureNotFound);

    int16_t& bound = module.boundProcedures[external];
    if (bound < 0) bound = static_cast<int16_t>(BindExternalProcedure(thread, declaration, target));
    EnterModuleProcedure(thread, target, static_cast<uint16_t>(bound), object);
    if (target.encoding != module.encoding) [[unlikely]] {
        // Noted before anything is converted, so that leaving the frame in any way gives back what was.
        TextCrossing& crossing = thread.machine.frameAttachments().crossing.emplace(module.encoding, target.encoding);
        crossing.enter(thread, target.procedures[static_cast<uint16_t>(bound)].prototype);
    }
}

void CallExternal(moxThread& thread, const Operands& operands) {
    CallOtherScript(thread, static_cast<size_t>(operands[0]), 0, nullptr);
}

void CallExternalMethod(moxThread& thread, const Operands& operands) {
    void* const object = ObjectOfHandle(thread.machine.pop<ObjectHandle>());
    CallOtherScript(thread, static_cast<size_t>(operands[0]), operands[1], object);
}

/// Calls the MAIN of another script, and leaves that script's handle on the stack for UnloadImplicit.
void RunImplicit(moxThread& thread, const Operands& operands) {
    Machine& machine = thread.machine;
    ModuleRecord& target = ExternalScript(thread, machine.module(), static_cast<size_t>(operands[0]));
    const auto main = target.findProcedure("MAIN");
    if (!main || !target.procedures[*main].prototype.parameterTypes.empty()) thread.raise(Error::NoMain);

    // A command line is kept as it comes from outside, in UTF-8, and Command$ spells it as the script that asks does.
    std::string commandLine = platform::ToUtf8(TextOf(*machine.popAddress<StringDescr>()), machine.module().encoding);
    machine.push(target.handle);
    EnterModuleProcedure(thread, target, *main, nullptr);
    machine.frameAttachments().callerCommandLine = std::exchange(thread.commandLine, std::move(commandLine));
}

void UnloadImplicit(moxThread& thread, const Operands&) {
    Instance& instance = thread.owner();
    ModuleRecord* const module = instance.state<ModuleTable>().find(thread.machine.pop<ModuleHandle>());
    if (module == nullptr) return;
    const RuntimeCall call{thread};
    // Breakpoints would go with the module. One that is still running, further out, refuses both.
    if (ModuleHasBreakpoints(*module)) return ReleaseModuleStorage(*module, instance);
    UnloadModule(instance, module->handle);
}

}  // namespace

bool TranslateCalls(Translator& translator, Op op) {
    switch (op) {
        using enum Op;
        case ENTER_W:
            // The frame itself is built by the call.
            if (translator.procedure.walksLocals) translator.operation(InitialiseLocals);
            break;
        case LEAVE: TranslateLeave(translator); break;
        case CALL_W: TranslateCall(translator); break;
        case CALLX_W:
        case CALLXM_W:
            translator.operation(op == CALLX_W ? CallExternal : CallExternalMethod);
            translator.defersRelease();
            break;
        case RUN_IMPLICIT: translator.operation(RunImplicit); break;
        case RESTORE_CMD: translator.operation(UnloadImplicit); break;
        default: return false;
    }
    return true;
}

}  // namespace kx::interpreter
