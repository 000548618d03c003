#include "engine/automation/calls/call_interface.h"

#include <kx/values.h>

#include <optional>

#include "engine/core/interpreter/eval_stack.h"
#include "engine/core/symbols/proc_record.h"
#include "engine/core/values/error_sink.h"

namespace kx::automation {
namespace {

using Passing = CallInterface::Passing;

bool IsOleForm(uint16_t code) {
    constexpr uint16_t kFirstOleForm = 8;
    constexpr uint16_t kFirstSpecialOleForm = 28;
    return code >= kFirstSpecialOleForm || (code >= kFirstOleForm && code < convention::kDeclaredScript);
}

/// Script procedures, and the declared codes that the map should have replaced, name no way to call.
bool IsCallable(uint16_t code) {
    return code < convention::kDeclaredScript || code == convention::kBuiltin || convention::IsSpecial(code);
}

/// A variant is two integer words to the C convention, because its value is a union with integers in it.
ffi_type* VariantType() {
    static ffi_type* words[] = {&ffi_type_uint64, &ffi_type_uint64, nullptr};
    static ffi_type type{0, 0, FFI_TYPE_STRUCT, words};
    return &type;
}

struct Argument {
    Passing passing;
    ffi_type* type;
    size_t size = interpreter::kSlotSize;
};

std::optional<Argument> ArgumentFor(uint8_t code, bool isOleForm) {
    constexpr uint8_t kFirstNamedCode = 128;
    const auto address = [&](Passing inOleForm) {
        return Argument{isOleForm ? inOleForm : Passing::Long, &ffi_type_pointer};
    };
    switch (code) {
        case sizeof(int8_t): return Argument{Passing::Byte, &ffi_type_sint64};
        case sizeof(int16_t): return Argument{Passing::Word, &ffi_type_sint64};
        case sizeof(int32_t): return Argument{Passing::Long, &ffi_type_sint64};
        case sizeof(double):
        case MOX_ARG_DOUBLE: return Argument{Passing::AsItIs, &ffi_type_double, sizeof(double)};
        case MOX_ARG_SINGLE: return Argument{Passing::AsItIs, &ffi_type_float};
        case MOX_ARG_CURRENCY: return Argument{Passing::AsItIs, &ffi_type_sint64, sizeof(int64_t)};
        case sizeof(MOX_TAGVARIANT): return Argument{Passing::AsItIs, VariantType(), sizeof(MOX_TAGVARIANT)};
        case MOX_ARG_VARIANT:
            return Argument{isOleForm ? Passing::OleVariant : Passing::AsItIs, VariantType(), sizeof(MOX_TAGVARIANT)};
        case MOX_ARG_VARIANT_REF: return address(Passing::OleVariantVariable);
        case MOX_ARG_STRING: return address(Passing::OleText);
        case MOX_ARG_STRING_REF: return address(Passing::OleTextVariable);
        case MOX_ARG_RESULT: return Argument{Passing::Result, &ffi_type_pointer};
        case MOX_ARG_OBJECT: return Argument{Passing::Object, &ffi_type_pointer};
        case MOX_ARG_OBJECT_REF: return Argument{Passing::ObjectVariable, &ffi_type_pointer};
        default: return code >= kFirstNamedCode ? std::optional{address(Passing::Long)} : std::nullopt;
    }
}

/// A StringDescr comes back in one integer register, as does a pointer.
ffi_type* ResultTypeFor(TypeCode type) {
    ffi_type* const native = type == TypeCode::Variant ? VariantType() : NativeTypeOf(type);
    return native != nullptr ? native : &ffi_type_void;
}

}  // namespace

ffi_type* NativeTypeOf(TypeCode type) {
    switch (type) {
        case TypeCode::NoValue: return &ffi_type_void;
        case TypeCode::Integer: return &ffi_type_sint16;
        case TypeCode::Long:
        case TypeCode::Adt: return &ffi_type_sint32;
        case TypeCode::Single: return &ffi_type_float;
        case TypeCode::Double:
        case TypeCode::Date: return &ffi_type_double;
        case TypeCode::Currency: return &ffi_type_sint64;
        case TypeCode::String:
        case TypeCode::ClassObject: return &ffi_type_pointer;
        default: return nullptr;
    }
}

CallInterface::CallInterface(const InvokeRecord& record)
    : convention{record.convention},
      isOleForm{IsOleForm(convention)},
      resultType{TypeHandle{record.returnType, 0}.code()} {
    if (!IsCallable(convention) || (record.argumentBytes != 0 && record.typeBytes == nullptr)) {
        throw RaisedError{Error::Internal};
    }
    size_t depth = 0;
    while (depth < record.argumentBytes) {
        const auto argument = ArgumentFor(record.typeBytes[parameters.size()], isOleForm);
        if (!argument || (depth += argument->size) > record.argumentBytes) throw RaisedError{Error::Internal};
        parameters.push_back({argument->passing, static_cast<uint16_t>(depth)});
        types_.push_back(argument->type);
        hasResultParameter |= argument->passing == Passing::Result;
        needsShadows |= argument->passing >= Passing::ObjectVariable;
    }
    ffi_type* const result = hasResultParameter ? &ffi_type_sint16 : ResultTypeFor(resultType);
    if (ffi_prep_cif(&description, FFI_DEFAULT_ABI, static_cast<unsigned>(types_.size()), result, types_.data()) !=
        FFI_OK) {
        throw RaisedError{Error::Internal};
    }
}

}  // namespace kx::automation
