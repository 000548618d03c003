#include "engine/core/instance/host_call.h"

#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/modules/module.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/values/array_block.h"
#include "engine/core/values/object_handle.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/core/values/traversal.h"
#include "engine/core/values/variant.h"
#include "platform/text/code_page.h"

namespace kx {
namespace {

/// The size of a variable of a type as the module stores it.
size_t SizeOf(const ModuleRecord& module, TypeHandle type) {
    if (type.isArray()) return sizeof(ArrayDescr);
    if (type.isObject()) return sizeof(ObjectSlot);
    if (type.isRecord() && type.number < module.types.size()) return module.types[type.number].size;
    switch (type.code()) {
        case TypeCode::Integer: return sizeof(int16_t);
        case TypeCode::Double:
        case TypeCode::Currency:
        case TypeCode::Date: return sizeof(double);
        case TypeCode::String: return sizeof(StringDescr);
        case TypeCode::FixedString: return type.number;
        case TypeCode::Variant: return sizeof(Variant);
        default: return sizeof(int32_t);
    }
}

/// Whether the records of a block are of the parameter's type: the module's own, or one of the same name and layout
/// that the Globals or another module declare. The elements are initialised and released by the block's type.
bool HoldsRecordsOf(Instance& instance, const ModuleRecord& module, TypeHandle wanted, const ArrayBlock& block) {
    const TypeHandle given = block.elementType();
    if (block.owner == module.handle) return given.number == wanted.number;
    const TypeScope scope = ScopeOf(instance, block);
    if (given.number >= scope.types.size() || wanted.number >= module.types.size()) return false;
    const TypeDescriptor& held = scope.types[given.number];
    const TypeDescriptor& declared = module.types[wanted.number];
    return held.kind == declared.kind && held.size == declared.size && held.signature == declared.signature &&
           platform::EqualsIgnoringCase(held.name, declared.name);
}

/// Whether an array that the host passes is one that the parameter can take. The script reaches the elements by the
/// size that the block gives and stores them by the size of the parameter's type, and releases as many as the
/// descriptor counts: any difference between the three, or a head that the engine could not have made, would have it
/// write or free beyond the block.
bool FitsArrayParameter(Instance& instance, const ModuleRecord& module, TypeHandle parameter, const void* value) {
    const auto array = Load<ArrayDescr>(value);
    if (!IsSoundArray(array)) return false;
    const ArrayBlock* const block = array.block.get();
    if (block == nullptr) return true;
    const TypeHandle wanted = parameter.element().base();
    const TypeHandle given = block->elementType();
    if (block->elementSize != SizeOf(module, wanted)) return false;
    if (wanted.isObject()) {
        // Objects are used as the parameter's class says, so they must be of it; `As Object` takes any.
        return given.isObject() && (wanted.number == 0 || given.number == module.mapClass(wanted.number));
    }
    if (given.code() != wanted.code()) return false;
    return wanted.isUserType() ? HoldsRecordsOf(instance, module, wanted, *block) : true;
}

/// A String or Variant that the host passes may be a copy that it kept of one whose text a script has replaced since,
/// and so freed. It is asked before anything is allocated for the call, which could hand that block out again.
bool HoldsFreedText(TypeHandle type, const void* value) noexcept {
    if (type.isArray()) return false;
    if (type.is(TypeCode::String)) {
        auto text = Load<StringDescr>(value);
        ForgetFreedText(text);
        return text.text != Load<StringDescr>(value).text;
    }
    if (type.is(TypeCode::Variant)) {
        auto variant = Load<Variant>(value);
        ForgetFreedText(variant);
        return variant.value.string != Load<Variant>(value).value.string;
    }
    return false;
}

/// Taken for empty, a freed text is neither read nor freed again when the script assigns to the parameter.
void ForgetText(TypeHandle type, void* value) noexcept {
    if (type.is(TypeCode::String)) Store<StringDescr>(value, {});
    if (type.is(TypeCode::Variant)) static_cast<Variant*>(value)->value.string = nullptr;
}

}  // namespace

HostCall::HostCall(moxThread& thread, const ModuleRecord& module, const ProcPrototype& prototype,
                   void* const* arguments) {
    const TypeHandle resultType = prototype.resultType;
    const bool hasResult = !resultType.is(TypeCode::NoValue);
    const size_t count = prototype.parameterTypes.size();
    for (size_t index = hasResult ? 0 : 1; index <= count; ++index) {
        if (arguments == nullptr || arguments[index] == nullptr) thread.raise(Error::InvalidProcedureCall);
    }

    for (size_t index = 1; index <= count; ++index) {
        const TypeHandle type = prototype.parameterTypes[index - 1];
        if (type.isArray() && !FitsArrayParameter(thread.owner(), module, type, arguments[index]))
            thread.raise(Error::TypeMismatch);
    }

    interpreter::Machine& machine = thread.machine;
    if (hasResult) result_ = arguments[0];
    if (resultType.isNumeric()) {
        resultSlot_ = machine.registers.top;
        resultSize_ = SizeOf(module, resultType);
        resultSize_ > interpreter::kSlotSize ? machine.push<uint64_t>(0) : machine.push<uint32_t>(0);
    } else if (hasResult) {
        // What the host left in the result may be a copy of a value that has been freed since.
        if (resultType.is(TypeCode::String)) {
            auto& text = *static_cast<StringDescr*>(result_);
            ForgetFreedText(text);
            FreeStringDescr(text);
        }
        if (resultType.is(TypeCode::Variant)) {
            auto& variant = *static_cast<Variant*>(result_);
            ForgetFreedText(variant);
            _MOXVARIANTCLEAR(thread, variant);
        }
        if (resultType.isObject()) Store<void*>(result_, nullptr);
    }

    // After the result has let go of its text, which an argument may share.
    std::vector<bool> holdsFreedText(count + 1);
    for (size_t index = 1; index <= count; ++index) {
        holdsFreedText[index] = HoldsFreedText(prototype.parameterTypes[index - 1], arguments[index]);
    }
    if (hasResult && !resultType.isNumeric()) pushAddressOf(thread, module, resultType, result_, false);
    for (size_t index = count; index > 0; --index) {
        pushAddressOf(thread, module, prototype.parameterTypes[index - 1], arguments[index], holdsFreedText[index]);
    }
}

void HostCall::pushAddressOf(moxThread& thread, const ModuleRecord& module, TypeHandle type, void* value,
                             bool holdsFreedText) {
    const bool isObject = type.isObject() && !type.isArray();
    if (IsLowAddress(value) && !isObject) {
        if (holdsFreedText) ForgetText(type, value);
        return thread.machine.pushAddress(value);
    }
    // Two parameters that are one variable to the host stay one.
    for (const Copy& copy : copies_) {
        if (copy.host == value && copy.size == SizeOf(module, type))
            return thread.machine.pushAddress(copy.block.get());
    }

    const size_t size = SizeOf(module, type);
    HeapBlock<std::byte> block{static_cast<std::byte*>(thread.heap().allocate(2 * size + 1))};
    if (!block) thread.raise(Error::OutOfMemory);
    if (isObject) {
        const uint16_t classNumber = module.mapClass(type.number);
        const bool autoCreates = TestClassFlag(thread.owner(), classNumber, MOX_CLASS_IMPLICIT_NEW);
        const auto classWord = static_cast<uint16_t>(classNumber | (autoCreates ? ObjectSlot::kAutoCreate : 0));
        Store<ObjectSlot>(block.get(), {HandleOfObject(Load<void*>(value)), classWord});
    } else {
        std::memcpy(block.get(), value, size);
        // In the copy: the host's own memory is written only with what the script changes.
        if (holdsFreedText) ForgetText(type, block.get());
    }
    std::memcpy(block.get() + size, block.get(), size);
    thread.machine.pushAddress(block.get());
    copies_.push_back({value, std::move(block), size, isObject});
}

void HostCall::copyBack() {
    for (const Copy& copy : copies_) {
        std::byte* const value = copy.block.get();
        // What the script has not touched may be in memory that cannot be written.
        if (std::memcmp(value, value + copy.size, copy.size) == 0) continue;
        std::memcpy(value + copy.size, value, copy.size);
        if (copy.isObject) {
            Store<void*>(copy.host, Load<ObjectSlot>(value).object());
        } else {
            std::memcpy(copy.host, value, copy.size);
        }
    }
}

void HostCall::finish() {
    copyBack();
    if (resultSize_ != 0) std::memcpy(result_, resultSlot_, resultSize_);
}

}  // namespace kx
