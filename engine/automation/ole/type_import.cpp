// Imports enumerations as constants, modules as procedures and records as record types.
#include <kx/registration.h>
#include <kx/type_info.h>

#include "engine/automation/ole/import_context.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/core/values/variant.h"

namespace kx::automation {
namespace {

constexpr size_t kMaxRecordFields = 20;

Error ImportConstant(const moxRegContext& import, const VARDESC& constant) {
    if (constant.kind != VAR_CONST) return import.report(Error::ImportedVariableKind, {constant.kind});
    const TypeHandle type = import.TypeDescToEngineType(constant.type).without(TypeHandle::kByValue);
    const bool isText = constant.value.type == VT_BSTR;
    const bool suitsValue = type.is(TypeCode::Variant) || type.is(TypeCode::String) == isText;
    if (type.isFailure() || !suitsValue) return import.report(Error::ImportedConstantType, {constant.memberId});
    const char* const name = import.memberName(constant.memberId);
    if (name == nullptr) return import.report(Error::TypeInfoCallFailed);

    const auto registerAs = [&](const void* value) {
        return ToError(MOXREGISTERCONST(&import.instance, name, type.bits(), MOX_SCOPE_GLOBAL, value));
    };
    if (!isText) return type.is(TypeCode::Variant) ? registerAs(&constant.value) : registerAs(&constant.value.value);

    const OwnedScriptString text{MakeScriptString(constant.value.value.string ? constant.value.value.string : "")};
    if (!text) return Error::OutOfMemory;
    const Variant variant = Variant::ofString(text.get());
    const StringDescr descriptor{kDescrLent, static_cast<uint16_t>(variant.text().size()), SlotOf(text.get())};
    return type.is(TypeCode::Variant) ? registerAs(&variant) : registerAs(&descriptor);
}

Error ImportEnumeration(const moxRegContext& import, const TYPEATTR& attributes) {
    for (uint16_t index = 0; index < attributes.variableCount; ++index) {
        const auto constant = import.variable(index);
        if (const Error error = constant ? ImportConstant(import, *constant) : Error::Failed; Failed(error))
            return error;
    }
    return Error::None;
}

Error ImportProcedure(const moxRegContext& import, const FUNCDESC& function) {
    const DISPID id = function.memberId;
    if (function.optionalCount != 0) return import.report(Error::ImportedOptionalParameters, {id});
    if (function.parameterCount > KX_MAX_IMPORTED_PARAMETERS) return import.report(Error::TooManyParameters, {id});

    std::vector<MOXTYPE> types(1);
    for (int index = 0; index < function.parameterCount; ++index) {
        const TypeHandle type = import.TypeDescToEngineType(function.parameters[index].type);
        if (type.isFailure()) return import.report(Error::ImportedParameterType, {index});
        types.push_back(type.bits());
    }
    const TypeHandle result = import.TypeDescToEngineType(function.result).without(TypeHandle::kByValue);
    if (result.isFailure()) return import.report(Error::ImportedResultType, {id});
    types[0] = result.bits();

    HostLibraryEntry entry{};
    const char* const name = import.memberName(id);
    if (Call(&import.type, &ITypeInfoTable::getDllEntry, id, function.invokeKind, &entry) < 0 || name == nullptr) {
        return import.report(Error::TypeInfoCallFailed);
    }
    if (!IsKnownConvention(function.convention)) return import.report(Error::ImportedConvention, {function.convention});
    const uint16_t flags = function.convention == CC_CDECL ? MOX_PROC_CDECL : MOX_PROC_PASCAL;
    return ToError(MOXREGISTERDLLPROCEX2(&import.instance, flags, name, function.parameterCount, types.data(),
                                         entry.library, entry.ordinal, entry.ordinal == 0 ? entry.entry : nullptr));
}

Error ImportModule(const moxRegContext& import, const TYPEATTR& attributes) {
    for (uint16_t index = 0; index < attributes.functionCount; ++index) {
        const auto function = import.function(index);
        if (!function) return import.report(Error::TypeInfoCallFailed);
        if (const Error error = ImportProcedure(import, *function); Failed(error)) return error;
    }
    return Error::None;
}

bool DescribeField(const moxRegContext& import, uint16_t index, MOX_TYPEFIELD& field) {
    const auto variable = import.variable(index);
    const char* const name = variable ? import.memberName(variable->memberId) : nullptr;
    if (name == nullptr || std::strlen(name) >= sizeof field.name) return false;
    const TypeHandle type = import.TypeDescToEngineType(variable->type);
    std::strcpy(field.name, name);
    field.type = type.bits();
    field.offset = variable->offset;
    return !type.isFailure();
}

Error ImportRecord(const moxRegContext& import, const TYPEATTR& attributes, MOXTYPE* imported) {
    const char* const name = import.typeName();
    if (name == nullptr || attributes.alignment != 1 || attributes.variableCount > kMaxRecordFields)
        return Error::Failed;
    std::vector<MOX_TYPEFIELD> fields(attributes.variableCount);
    for (uint16_t index = 0; index < attributes.variableCount; ++index) {
        if (!DescribeField(import, index, fields[index])) return Error::Failed;
    }

    const TypeHandle type = TypeHandle::fromBits(
        MOXREGISTERTYPE(&import.instance, name, static_cast<int16_t>(fields.size()), fields.data()));
    if (type.isFailure()) return ToError(type.number);
    if (imported) *imported = type.bits();
    return Error::None;
}

/// The boundary of an export that takes one kind of type. `caller` is how the log names it.
template <class Body>
MOXSTATUS ExportImport(HMOX handle, ITypeInfo* type, uint16_t flags, int16_t kind, const char* caller,
                       Body&& body) noexcept {
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (type == nullptr) return Error::InvalidProcedureCall;
        const moxRegContext import{instance, *type, flags};
        const auto attributes = import.attributes();
        if (!attributes) return Error::Failed;
        if (attributes->kind != kind) return import.report(Error::WrongTypeInfoKind, {caller, attributes->kind, ""});
        return body(import, *attributes);
    });
}

}  // namespace
}  // namespace kx::automation

using namespace kx;
using namespace kx::automation;

MOXSTATUS kx::host::entries::MOXREGISTERENUM(HMOX instance, ITypeInfo* type, uint16_t flags, uint16_t) {
    return ExportImport(instance, type, flags, TKIND_ENUM, "MoxRegisterEnum", ImportEnumeration);
}

MOXSTATUS kx::host::entries::MOXREGISTERMODULE(HMOX instance, ITypeInfo* type, uint16_t flags, uint16_t) {
    return ExportImport(instance, type, flags, TKIND_MODULE, "MoxRegisterModule", ImportModule);
}

MOXSTATUS kx::host::entries::MOXREGISTERSTRUCT(HMOX instance, ITypeInfo* type, uint16_t flags, MOXTYPE* imported,
                                               uint16_t) {
    return ExportImport(instance, type, flags, TKIND_RECORD, "MoxRegisterStruct",
                        [&](const moxRegContext& import, const TYPEATTR& attributes) {
                            return ImportRecord(import, attributes, imported);
                        });
}

MOXSTATUS kx::host::entries::MOXREGISTERTYPEINFO(HMOX handle, ITypeInfo* type, uint16_t flags, MOXTYPE* imported) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (type == nullptr) return ToStatus(Error::InvalidProcedureCall);
        const moxRegContext import{instance, *type, flags};
        const auto attributes = import.attributes();
        switch (attributes ? attributes->kind : -1) {
            case TKIND_ENUM: return ::MOXREGISTERENUM(handle, type, flags, 0);
            case TKIND_MODULE: return ::MOXREGISTERMODULE(handle, type, flags, 0);
            case TKIND_INTERFACE:
            case TKIND_DISPATCH:
            case TKIND_COCLASS: return ::MOXREGISTERINTERFACE(handle, type, flags, imported, 0);
            default: return ToStatus(import.report(Error::TypeInfoCallFailed));
        }
    });
}
