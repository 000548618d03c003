/*
 * Makes an early-bound call by turning the stack area of an InvokeRecord into IDispatch arguments.
 * DispatchCall walks the declared parameter types, lets DispatchArguments hold the copies, and
 * calls invoke with the member number that the record already has. After S_OK the variables are
 * written back first, and then the result is brought to its declared type and stored. Any other
 * outcome goes to DispInvokeRaise, and neither step takes place.
 */
#include "engine/automation/ole/dispatch_call.h"

#include <optional>

#include "engine/automation/calls/marshaller.h"
#include "engine/automation/ole/dispatch_arguments.h"
#include "engine/automation/ole/ole_errors.h"
#include "engine/automation/ole/ole_values.h"
#include "engine/automation/ole/type_node.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/core/values/arithmetic.h"
#include "engine/core/values/string_descriptor.h"

namespace kx::automation {
namespace {

using interpreter::kSlotSize;

struct Parameter {
    TypeHandle type;
    const std::byte* slot;
};

// The room that a declared parameter takes in the argument area. A reference, or a type marked
// kResultParameter, takes one slot whatever it refers to.
size_t SlotSizeOf(TypeHandle type) {
    if (!type.isByValue() || type.has(TypeHandle::kResultParameter)) return kSlotSize;
    if (type.is(TypeCode::Variant)) return sizeof(Variant);
    const bool isWide = type.is(TypeCode::Double) || type.is(TypeCode::Currency) || type.is(TypeCode::Date);
    return isWide ? sizeof(double) : kSlotSize;
}

// The same for the record's own byte per argument, which may be a MOX_ARG code or a plain size in
// bytes. AddArguments compares the two answers.
size_t SlotSizeOf(uint8_t argumentCode) {
    if (argumentCode == MOX_ARG_VARIANT || argumentCode == sizeof(Variant)) return sizeof(Variant);
    const bool isWide =
        argumentCode == MOX_ARG_DOUBLE || argumentCode == MOX_ARG_CURRENCY || argumentCode == sizeof(double);
    return isWide ? sizeof(double) : kSlotSize;
}

template <class T>
T& ReferentOf(const std::byte* slot) {
    T* const referent = PointerAt<T>(Load<uint32_t>(slot));
    // A by-reference parameter must have a variable behind it, so a null pointer ends the call
    // before the server is reached.
    if (referent == nullptr) throw RaisedError{Error::Internal};
    return *referent;
}

void AddString(DispatchArguments& arguments, const Parameter& parameter, uint16_t convention) {
    constexpr uint16_t kLastAutomationConvention = MOX_CONVENTION_AUTOMATION + 3;
    // In these four consecutive conventions a string slot points to a descriptor even when the
    // string is passed by value. Otherwise a by-value slot points to plain text, and null stands
    // for an empty string.
    const bool isDescriptor = convention >= MOX_CONVENTION_AUTOMATION && convention <= kLastAutomationConvention;
    if (parameter.type.isByValue() && !isDescriptor) {
        const char* const text = PointerAt<char>(Load<uint32_t>(parameter.slot));
        return arguments.addText(text ? text : "");
    }
    auto& descriptor = ReferentOf<StringDescr>(parameter.slot);
    // The server gets a reference in both cases. For a by-value string the null variable means
    // that whatever it writes there is dropped.
    arguments.addTextReference(TextOf(descriptor), parameter.type.isByValue() ? nullptr : &descriptor);
}

void AddArgument(DispatchArguments& arguments, const Parameter& parameter, uint16_t convention) {
    const auto [type, slot] = parameter;
    // Arrays are refused first, since the checks below look only at the element type.
    if (type.isArray()) throw RaisedError{Error::ArgumentTypeMismatch};
    if (type.is(TypeCode::String)) return AddString(arguments, parameter, convention);
    if (type.isObject() && type.isByValue()) return arguments.addObject(ObjectOfHandle(Load<ObjectHandle>(slot)));
    if (type.isObject()) return arguments.addObjectVariable(ReferentOf<ObjectSlot>(slot));

    const VarType varType = ParamTypeToVarType(type);
    if (varType != VarType::Variant && !IsNumeric(varType)) throw RaisedError{Error::ArgumentTypeMismatch};
    // A reference to a Variant is recognised by add(), which passes a copy and arranges for it to
    // be written back.
    if (!type.isByValue()) return arguments.add(Variant::ofReference(varType, &ReferentOf<std::byte>(slot)));
    if (varType == VarType::Variant) return arguments.add(Load<Variant>(slot));
    Variant number = Variant::ofType(varType);
    // The slot holds the bare number, so exactly as many bytes as its type takes there are copied
    // into the variant.
    std::memcpy(&number.value, slot, SlotSizeOf(type));
    arguments.add(number);
}

/// Adds the arguments that follow the object. The value of a put comes last, wherever it was declared.
void AddArguments(DispatchArguments& arguments, const InvokeRecord& record) {
    const auto* types = static_cast<const std::byte*>(record.parameterTypes);
    std::optional<Parameter> assigned;
    // Index 0 and the first slot belong to the object. Arguments lie downwards from areaEnd: the
    // object is one slot below it, and a following one-slot argument two slots below. The depth is
    // therefore raised before the address is taken.
    for (size_t index = 1, depth = kSlotSize; depth < record.argumentBytes; ++index) {
        const auto type = Load<TypeHandle>(types + index * sizeof(TypeHandle));
        depth += SlotSizeOf(type);
        // In a damaged module the two descriptions of a call may disagree.
        if (depth > record.argumentBytes || SlotSizeOf(type) != SlotSizeOf(record.typeBytes[index])) {
            throw RaisedError{Error::Internal};
        }

        const Parameter parameter{type, static_cast<const std::byte*>(record.areaEnd) - depth};
        if (type.has(TypeHandle::kPutValue)) {
            assigned = parameter;
        } else if (!type.isHiddenParameter()) {
            AddArgument(arguments, parameter, record.convention);
        }
    }
    // DISPID_PROPERTYPUT names the first entry of the array. As the array is filled from its end,
    // that is the argument added last.
    if (assigned) AddArgument(arguments, *assigned, record.convention);
}

/// Gives the result the type that the member was declared with. False if it is of another sort altogether.
bool ConvertResult(moxThread& thread, const InvokeRecord& record, Variant& result) {
    const TypeHandle declared{record.returnType, 0};
    switch (declared.code()) {
        case TypeCode::Integer:
            if (result.type != VT_I2) {
                const bool isTrue = result.type != VT_EMPTY && result.value.integer != 0;
                KXCLEARVARIANT(&result);
                result = Variant::ofInteger(TruthOf(isTrue));
            }
            return true;
        case TypeCode::String: return result.type == VT_EMPTY || result.type == VT_BSTR;
        case TypeCode::ClassObject:
            // An empty result passes as no object; anything else that is not an object is refused.
            if (result.type != VT_DISPATCH && result.type != VT_UNKNOWN) return result.type == VT_EMPTY;
            return CanBeOfClass(thread.owner(), record.returnClass, result.value.object);
        case TypeCode::Variant: return true;
        default: break;
    }
    // A boolean becomes an Integer first, so that the numeric check and the conversion below see
    // an ordinary number.
    if (result.type == VT_BOOL) result = Variant::ofInteger(TruthOf(result.value.integer != 0));
    if (!declared.isNumeric() || (result.type != VT_EMPTY && !IsNumeric(result.varType()))) return false;
    thread.check(_MOXVARIANTCHANGETYPE(thread, result, result, ParamTypeToVarType(declared)));
    return true;
}

void DispInvokeStoreResult(moxThread& thread, const InvokeRecord& record, Variant& result) {
    // Wiping the whole variant clears any bytes left in the value of an empty result, which may be
    // stored below as a string or an object.
    if (result.type == VT_EMPTY) result = {};
    result.classWord = 0;
    // On a mismatch the value stays in result, and the caller's Result releases it.
    if (!ConvertResult(thread, record, result)) {
        return RaiseOleError(Error::ObjectError, thread, TextId::UnsupportedResultType);
    }
    // Emptying result hands ownership on: its destructor then finds nothing to release, and owned
    // has no destructor that clears.
    const Variant owned = std::exchange(result, {});
    const bool isWhole = TypeHandle{record.returnType, 0}.is(TypeCode::Variant);
    // A Variant is stored with its type, any other result as the bare value.
    StoreResult(thread, record, ResultForm::Automation, isWhole ? static_cast<const void*>(&owned) : &owned.value);
}

/// A result that nobody has taken over is released.
struct Result : Variant {
    Result() : Variant{} {}
    ~Result() { KXCLEARVARIANT(this); }
};

}  // namespace

void DispatchCall(moxThread& thread, const InvokeRecord& record) {
    // The object must be the first argument and have a slot, or the load below would read outside
    // the area.
    if (record.argumentBytes < kSlotSize || !record.parameterTypes || !record.typeBytes ||
        record.typeBytes[0] != MOX_ARG_OBJECT)
        thread.raise(Error::Internal);
    const RuntimeCall call{thread};
    const auto handle = Load<ObjectHandle>(static_cast<const std::byte*>(record.areaEnd) - kSlotSize);
    // The shared reference keeps the object alive during the call, even if the last variable that
    // holds it is changed meanwhile.
    const auto object = Reference<IDispatch>::share(ObjectOfHandle(handle));
    if (!object) thread.raise(Error::ObjectNotAssigned);

    // Every argument takes at least one slot, so this is an upper bound: three slots leave room
    // for two arguments after the object. Wide ones leave entries unused, which parameters()
    // skips.
    DispatchArguments arguments{thread, record.argumentBytes / kSlotSize - 1u};
    AddArguments(arguments, record);
    // The parameters point to this variable, so it has to outlive the call.
    const DISPID assignedName = DISPID_PROPERTYPUT;
    const bool isPut = record.invokeKind == MOX_INVOKE_PUT || record.invokeKind == MOX_INVOKE_PUTREF;
    const DISPPARAMS parameters = arguments.parameters({&assignedName, isPut ? 1u : 0u});

    const bool wantsResult =
        !TypeHandle{record.returnType, 0}.is(TypeCode::NoValue) && (record.flags & MOX_CALL_NO_RESULT) == 0;
    Result result;
    Exception exception;
    const HRESULT outcome = Masked(Call(object.get(), &IDispatchTable::invoke, record.memberId, record.invokeKind,
                                        &parameters, wantsResult ? &result : nullptr, &exception));
    // The test is against S_OK, so a positive success code is also treated as a failure.
    if (outcome != S_OK) return DispInvokeRaise(thread, outcome, exception, Binding::Early);
    arguments.writeBack();
    if (wantsResult) DispInvokeStoreResult(thread, record, result);
}

}  // namespace kx::automation

void kx::host::entries::MOXDISPINVOKE(const InvokeRecord* record) {
    if (record == nullptr) return;
    // The caller's record stays as it was; only the copy has its call kind replaced by dispatch.
    InvokeRecord dispatched = *record;
    dispatched.flags = static_cast<uint16_t>((record->flags & ~MOX_CALL_KIND_MASK) | MOX_CALL_DISPATCH);
    ::MOXINVOKE(&dispatched);
}
