// Calls of builtins, which go straight to their thunks, and of native routines, which go through the marshaller.
// Either may ask for suspension; the run then leaves with the arguments still on the stack, to make the call again.
#include <kx/invoke.h>

#include "engine/core/instance/instance.h"
#include "engine/core/instance/services.h"
#include "engine/core/interpreter/ticks.h"
#include "engine/core/interpreter/translator.h"
#include "engine/core/symbols/builtin_catalogue.h"
#include "engine/core/symbols/proc_record.h"
#include "engine/core/values/object_handle.h"

namespace kx::interpreter {
namespace {

/// A builtin may take a good deal longer than a pass through a loop.
constexpr int32_t kBuiltinCost = 16;

/// Ends a call whose arguments end at `areaEnd`. The registers are still as they were before it.
[[gnu::noinline]] void FinishCall(moxThread& thread, std::byte* areaEnd, size_t argumentBytes) {
    Machine& machine = thread.machine;
    thread.suspension.resuming = false;
    if (thread.suspension.requested) {
        machine.registers.next = nullptr;
        machine.suspendedInCall = true;
        // A dialog has set another outcome if it waits because its function has stopped on an error.
        if (!Failed(machine.outcome)) machine.outcome = Error::Suspended;
        thread.state = ThreadState::Suspended;
        thread.error.text.clear();
        return;
    }
    machine.registers.top = areaEnd - argumentBytes;
    thread.raisePendingError();
    LookUp(thread);
}

/// `a` is the thunk; `b` has the bytes of the arguments, and how many of them have not been pushed.
void CallBuiltin(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    const auto [argumentBytes, unpushed] = step->b.numbers;
    std::byte* const areaEnd = top + unpushed;
    step->a.thunk(thread, areaEnd);
    if (!Spend(thread, kBuiltinCost) || thread.hasPendingError() || thread.suspension.flags() != 0) [[unlikely]] {
        return FinishCall(thread, areaEnd, static_cast<size_t>(argumentBytes));
    }
    return Continue(step + 1, frame, areaEnd - argumentBytes, thread);
}

void TranslateBuiltin(Translator& translator, uint16_t id, size_t unpushed) {
    const auto thunks = UpperLayers().builtinHandlers();
    if (id >= thunks.size()) throw RaisedError{Error::HostProcedureMissing};
    const auto lendsText = UpperLayers().builtinsTakingLentText();
    // A builtin that waits may be run again after scripts have run in the wait, when a String may be gone.
    const bool waits = WaitsForMessages(static_cast<BuiltinId>(id));
    const size_t argumentBytes = FindBuiltin(id).frameBytes - unpushed;
    if (id < lendsText.size() && lendsText[id] && !waits) translator.lendText(argumentBytes);
    const auto reaches = UpperLayers().builtinReaches();
    const BuiltinReach reach = id < reaches.size() ? reaches[id] : BuiltinReach{};
    // Its Variant arguments must be seen before they are pushed.
    const bool keepsText = reach.keepsText && !waits && translator.variantsHoldNoObject(reach.variantSlots, unpushed);
    translator.flush();
    translator.emit(CallBuiltin, {.thunk = thunks[id]},
                    FieldOf(FindBuiltin(id).frameBytes, static_cast<int32_t>(unpushed)));
    if (keepsText) {
        // A Variant result is a text of its own, never one that a descriptor holds.
        const bool writesText = TypeHandle::fromBits(FindBuiltin(id).resultType).is(TypeCode::String);
        translator.callsTextKeeper(argumentBytes, writesText);
    }
    if (reach.givesNoObject) translator.givesNoObject();
}

MOXPROC MethodOf(moxThread& thread, const InvokeRecord& call, size_t index) {
    if (call.argumentBytes < kSlotSize) thread.raise(Error::Internal);
    const void* const object = ObjectOfHandle(thread.machine.topSlot());
    if (object == nullptr) thread.raise(Error::ObjectNotAssigned);
    return Load<const MOXPROC*>(object)[index];
}

MOXPROC RoutineOf(moxThread& thread, const InvokeRecord& call, const ModuleRecord& module,
                  const CallTargetEntry& target) {
    switch (target.kind()) {
        using enum CallTargetEntry::Kind;
        case Import: return reinterpret_cast<MOXPROC>(module.importAddresses[target.index]);
        case Method: return MethodOf(thread, call, target.index);
        case Reference: {
            const ProcRecord& routine = *module.externalRoutines[target.index];
            if (routine.revoked) thread.raise(Error::HostProcedureMissing);
            return routine.routineAddress;
        }
        case Dispatch: return nullptr;
        default: thread.raise(Error::Internal);
    }
}

/// The operands are the call target, the offset of the call description (-1 without arguments), the call site's number
/// and the flags to add.
void CallNative(moxThread& thread, const Operands& operands) {
    const auto [targetIndex, descriptionOffset, site, extraFlags] = operands;
    Machine& machine = thread.machine;
    PreparedProcedure& procedure = *machine.frame().procedure;
    const ModuleRecord& module = procedure.module;
    const CallTargetEntry& target = module.callTargets[static_cast<size_t>(targetIndex)];
    const bool returnsObject = (target.flags & CallTargetEntry::kObjectResult) != 0;

    InvokeRecord call{
        .instance = &thread.owner(),
        .areaEnd = machine.registers.top,
        .returnType = returnsObject ? static_cast<uint16_t>(TypeCode::ClassObject) : target.result,
        .returnClass = returnsObject ? module.mapClass(target.result) : uint16_t{0},
        .convention = thread.owner().conventions[target.convention],
        .thread = &thread,
        .context = thread.handle(),
        .flags = static_cast<uint16_t>(target.flags | extraFlags),
        .memberId = static_cast<int32_t>(target.routineValue),
        .invokeKind = target.invokeKind,
        .ownerType = module.mapType(target.ownerType).bits(),
    };
    if (descriptionOffset >= 0) {
        const uint8_t* const description = module.constantData + descriptionOffset;
        call.argumentBytes = description[sizeof(uint16_t)];
        call.typeBytes = description + kCallDescriptionHeadSize;
    }
    if (target.kind() == CallTargetEntry::Kind::Dispatch) call.parameterTypes = module.constantData + target.index;
    call.target = RoutineOf(thread, call, module, target);

    UpperLayers().invoke(call, procedure.callSites[static_cast<size_t>(site)]);
    FinishCall(thread, machine.registers.top, call.argumentBytes);
}

void TranslateNativeCall(Translator& translator, bool hasArguments, int32_t extraFlags) {
    const int32_t operand = translator.operand(0);
    const int32_t target = hasArguments ? Load<uint16_t>(translator.module.constantData + operand) : operand;
    const CallTargetEntry& entry = translator.module.callTargets[static_cast<size_t>(target)];
    if (entry.kind() == CallTargetEntry::Kind::Builtin) return TranslateBuiltin(translator, entry.index, 0);

    auto& sites = translator.procedure.callSites;
    translator.operation(CallNative,
                         {target, hasArguments ? operand : -1, static_cast<int32_t>(sites.size()), extraFlags});
    sites.emplace_back();
    translator.defersRelease();
}

}  // namespace

bool TranslateNativeCalls(Translator& translator, Op op) {
    switch (op) {
        using enum Op;
        case PUSH_CONTEXT:
            translator.advance();
            TranslateBuiltin(translator, static_cast<uint16_t>(translator.operand(0)), kSlotSize);
            break;
        case BUILTIN_W: TranslateBuiltin(translator, static_cast<uint16_t>(translator.operand(0)), 0); break;
        case OP_CALL: TranslateNativeCall(translator, true, 0); break;
        case OP_CALL_NOARGS: TranslateNativeCall(translator, false, 0); break;
        case CALL_FS: TranslateNativeCall(translator, true, MOX_CALL_NO_RESULT); break;
        case CALL_NOARGS_FS: TranslateNativeCall(translator, false, MOX_CALL_NO_RESULT); break;
        default: return false;
    }
    return true;
}

}  // namespace kx::interpreter
