// The DYNBIND_ opcodes: members that are found by name when the statement runs. The stack holds, from below, the
// value if one is stored, the object, the member chain's descriptor and the arguments.
#include "engine/core/symbols/late_binding.h"

#include <new>

#include "engine/core/interpreter/member_call.h"
#include "engine/core/interpreter/stack_variant.h"
#include "engine/core/interpreter/translator.h"
#include "engine/core/values/object_handle.h"
#include "engine/core/values/string_descriptor.h"

namespace kx::interpreter {
namespace {

using member_access::kNoDefaultMember;
using member_access::kNoResult;
using member_access::kStore;

/// A binding and the arguments it points to, in one heap block, so that a String temporary can own them.
struct ArgumentBlock {
    MemberBinding binding;

    Variant* arguments() { return reinterpret_cast<Variant*>(this + 1); }
    static size_t SizeFor(size_t count) { return sizeof(ArgumentBlock) + count * sizeof(Variant); }
};

HeapBlock<ArgumentBlock> PopArguments(moxThread& thread, size_t count) {
    void* const memory = thread.heap().allocate(ArgumentBlock::SizeFor(count));
    if (memory == nullptr) thread.raise(Error::OutOfMemory);
    HeapBlock<ArgumentBlock> block{new (memory) ArgumentBlock};
    for (size_t index = 0; index < count; ++index) block->arguments()[index] = PopVariant(thread);
    return block;
}

void WriteBackStrings(moxThread& thread, std::span<const Variant> arguments) {
    for (const Variant& argument : arguments) {
        if (!argument.is(ByReference(VarType::String))) continue;
        const auto& cell = *static_cast<const StringCell*>(argument.value.reference);
        AssignStringDescr(thread, *cell.variable, ScriptStringView(cell.string));
    }
}

/// Makes the access, and gives back the block of its arguments.
HeapBlock<ArgumentBlock> Access(moxThread& thread, uint16_t access, int32_t classOperand, int32_t countOperand) {
    Machine& machine = thread.machine;
    const auto classNumber = static_cast<uint16_t>(classOperand);
    const auto count = static_cast<size_t>(countOperand);
    HeapBlock<ArgumentBlock> block = PopArguments(thread, count);
    const StringDescr& chain = *machine.popAddress<StringDescr>();
    const Variant object = Variant::ofObject(ObjectOfHandle(machine.pop<ObjectHandle>()), classNumber);
    if (object.value.object == nullptr) thread.raise(Error::ObjectNotAssigned);
    Variant value = (access & kStore) != 0 ? PopVariant(thread) : Variant{};

    MemberBinding* const binding = (access & kNoDefaultMember) != 0 ? &block->binding : nullptr;
    {
        const MemberCall call{thread, classNumber};
        const auto* elements = chain.length != 0 ? PointerAt<const uint8_t>(chain.text) : nullptr;
        AccessMemberChain(thread, object, elements, block->arguments(), value, access, binding);
    }

    if ((access & (kStore | kNoResult)) == 0) {
        ReleaseAtNextStatement(thread, value);
        PushVariant(thread, value);
    }
    if (binding != nullptr && binding->nested) ReleaseAtNextStatement(thread, binding->object);
    WriteBackStrings(thread, {block->arguments(), count});
    thread.raisePendingError();
    return block;
}

template <uint16_t access>
void AccessMember(moxThread& thread, const Operands& operands) {
    Access(thread, access, operands[0], operands[1]);
}

/// Reads a member that is to be passed by reference, and keeps the way to it for CopyBackToMember.
void BindMember(moxThread& thread, const Operands& operands) {
    const auto [temporary, classNumber, count, unused] = operands;
    HeapBlock<ArgumentBlock> block = Access(thread, kNoDefaultMember, classNumber, count);
    auto& owner = thread.machine.local<StringDescr>(temporary);
    FreeStringDescr(owner);
    owner = {kDescrOwned, static_cast<uint16_t>(sizeof(ArgumentBlock)), SlotOf(block.release())};
}

void CopyBackToMember(moxThread& thread, const Operands& operands) {
    const Variant value = PopVariant(thread);
    const auto* const block = PointerAt<ArgumentBlock>(thread.machine.local<StringDescr>(operands[0]).text);
    if (block == nullptr) return;
    const MemberCall call{thread, block->binding.object.classWord};
    StoreThroughBinding(thread, block->binding, value);
}

}  // namespace

bool TranslateLateBinding(Translator& translator, Op op) {
    switch (op) {
        using enum Op;
        case DYNBIND_GET: translator.operation(AccessMember<0>); break;
        case DYNBIND_GETREF: translator.operation(AccessMember<member_access::kByReference>); break;
        case DYNBIND_LET: translator.operation(AccessMember<kStore>); break;
        case DYNBIND_SET: translator.operation(AccessMember<kStore | member_access::kByReference>); break;
        case DYNBIND_CALL: translator.operation(AccessMember<kNoResult>); break;
        case DYNBIND_GETNODEFMEM: translator.operation(BindMember); break;
        case DYNBIND_COPYBACK: translator.operation(CopyBackToMember); break;
        default: return false;
    }
    translator.defersRelease();
    return true;
}

}  // namespace kx::interpreter
