// Copying, releasing and converting variants. A destination's old value goes last and is detached first, because the
// source may be a look at it and an object's _decRef may run a script that reads the variant.
#include "engine/core/values/variant.h"

#include "engine/core/instance/instance.h"
#include "engine/core/symbols/late_binding.h"
#include "engine/core/values/object_references.h"
#include "engine/core/values/operator_table.h"

namespace kx {

namespace {

/// Stores the converted value in the Empty variant `result`, which stays Empty on failure.
Error Convert(MOXCONTEXT& context, Variant& result, const Variant& source, VarType target) {
    Variant value = Dereferenced(source);
    if (value.is(target)) return _MOXVARIANTCOPY(context, result, value);
    if (target == VarType::Empty) return Error::TypeMismatch;
    if (target == VarType::Null || (value.is(VarType::Empty) && (IsNumeric(target) || target == VarType::String))) {
        result = Variant::ofType(target);
        return Error::None;
    }
    if (value.is(VarType::Null)) return Error::InvalidUseOfNull;
    if (value.is(VarType::Object)) {
        ScopedVariant defaultValue{context};
        if (!GetDefaultValue(context, source, defaultValue)) return Error::TypeMismatch;
        return Convert(context, result, defaultValue, target);
    }

    const OperatorRow* row = ConversionRow(target);
    const TypedRoutine routine = row != nullptr ? row->cell(value.varType()).routine : nullptr;
    if (routine == nullptr) return Error::TypeMismatch;
    Variant converted = Variant::ofType(target);
    const Error status = routine(context, converted, value, value);
    if (!Failed(status)) result = converted;
    return status;
}

}  // namespace

Error ClearObjectVariant(MOXCONTEXT& context, Variant& variant) {
    const Variant old = variant;
    variant.setType(VarType::Empty);
    if (old.value.object == nullptr) return Error::None;
    DecRefThunk(context, old.classWord, old.value.object);
    return context.pending.code;
}

Error CopyResourceVariant(MOXCONTEXT& context, Variant& destination, const Variant& source) {
    if (&destination == &source) return Error::None;
    if (source.is(VarType::String) && source.value.string != nullptr)
        return SetVariantText(context, destination, source.text());

    const Variant copy = source;
    const bool takesReference = copy.is(VarType::Object) && copy.value.object != nullptr;
    if (takesReference) AddRefThunk(context, copy.classWord, copy.value.object);
    const Error status = ReplaceVariant(context, destination, copy);
    return takesReference ? context.pending.code : status;
}

Error SetVariantText(MOXCONTEXT& context, Variant& destination, std::string_view text) {
    if (text.size() > kMaxScriptStringLength) return Error::OutOfStringSpace;
    if (destination.is(VarType::String) && OverwriteScriptString(destination.value.string, text)) return Error::None;
    char* string = MakeScriptString(text);
    if (string == nullptr) return Error::OutOfMemory;
    return ReplaceVariant(context, destination, Variant::ofString(string));
}

void ForgetFreedText(Variant& variant) noexcept {
    if (variant.is(VarType::String) && variant.value.string != nullptr && !IsLiveScriptString(variant.value.string)) {
        variant.value.string = nullptr;
    }
}

Variant Dereferenced(const Variant& variant) {
    if (!variant.isByReference()) return variant;
    const void* cell = variant.value.reference;
    if (cell == nullptr) return Variant{};
    switch (variant.referencedType()) {
        case VarType::Integer: return Variant::ofInteger(Load<int16_t>(cell));
        case VarType::Long: return Variant::ofLong(Load<int32_t>(cell));
        case VarType::Single: return Variant::ofSingle(Load<float>(cell));
        case VarType::Double: return Variant::ofDouble(Load<double>(cell));
        case VarType::Currency: return Variant::ofCurrency(Load<Currency>(cell));
        case VarType::Date: return Variant::ofDate(Load<double>(cell));
        case VarType::String: return Variant::ofString(Load<char*>(cell));
        case VarType::Object: return Variant::ofObject(Load<void*>(cell), variant.classWord);
        case VarType::Variant: {
            // One level only: a host could make the references go round in a circle.
            const auto referenced = Load<Variant>(cell);
            return referenced.is(ByReference(VarType::Variant)) ? Variant{} : Dereferenced(referenced);
        }
        default: return Variant::ofType(variant.referencedType());
    }
}

Error _MOXVARIANTCHANGETYPE(MOXCONTEXT& context, Variant& destination, const Variant& source, VarType target) {
    if ((static_cast<uint16_t>(target) & kByReference) != 0) return Error::TypeMismatch;
    const bool inPlace = &destination == &source;
    if (inPlace && source.is(target)) return Error::None;

    Variant result{};
    const Error status = Convert(context, result, source, target);
    if (Failed(status)) {
        _MOXVARIANTCLEAR(context, result);
        if (inPlace) return status;
        // A Null that the target refuses stays a Null; only Empty refuses it with another error, and leaves Empty.
        if (status == Error::InvalidUseOfNull) result.setType(VarType::Null);
    }
    ReplaceVariant(context, destination, result);
    return status;
}

bool GetDefaultValue(MOXCONTEXT& context, const Variant& object, Variant& result) {
    if (!object.is(VarType::Object) || object.value.object == nullptr) return false;
    // Only a running script may call into an object; a compile, for one, may not.
    if (context.thread() == nullptr || context.instance()->has(MOX_INSTANCE_NO_DEFAULT_VALUES)) return false;
    if (GetObjectDefaultValue(context, object, result) == MOX_INVOKE_DONE && !result.is(VarType::Object)) return true;
    _MOXVARIANTCLEAR(context, result);
    return false;
}

}  // namespace kx
