// Sizes and lock classes of declared types.
#include "engine/compiler/codegen/type_info.h"

#include "engine/compiler/codegen/compile_context.h"
#include "engine/core/symbols/name_resolution.h"

namespace kx::compiler {
namespace {

constexpr int kAddressSize = 4;
constexpr int kDescriptorSize = kDescriptorSlotSize;
/// A stored reference is the object's handle and its class word.
constexpr int kStoredObjectSize = 6;

}  // namespace

int ValueSize(const Instance& instance, TypeHandle type) {
    if (type.isArray()) return kDescriptorSize;
    switch (type.code()) {
        case TypeCode::HiddenConstant:
        case TypeCode::Truth:
        case TypeCode::Integer: return 2;
        case TypeCode::Long:
        case TypeCode::Single:
        case TypeCode::Any:
        case TypeCode::HeapText:
        case TypeCode::Adt: return 4;
        case TypeCode::Double:
        case TypeCode::Currency:
        case TypeCode::Date: return 8;
        case TypeCode::Variant: return sizeof(Variant);
        case TypeCode::String:
        case TypeCode::DialogHandle: return kDescriptorSize;
        case TypeCode::FixedString: return type.number;
        case TypeCode::NewObject:
        case TypeCode::GenericObject:
        case TypeCode::ClassObject: return kStoredObjectSize;
        case TypeCode::Record:
        case TypeCode::UserDialog:
        case TypeCode::AppDialog: {
            const moxProcSymbol* record = SymbolByNumber(instance, type.number);
            return record != nullptr ? record->size : 0;
        }
        default: return 0;
    }
}

int ValueSize(moxParser& parser, TypeHandle type) {
    return ValueSize(parser.instance, type);
}

int TypeStorageSize(moxParser& parser, TypeHandle type, SizeForm form) {
    if (!type.isByValue()) return kAddressSize;
    if (form == SizeForm::Reference && !type.isArray()) {
        const bool isDialog = type.is(TypeCode::UserDialog) || type.is(TypeCode::AppDialog);
        if (type.is(TypeCode::String) || type.isObject() || isDialog) return kAddressSize;
    }
    return ValueSize(parser, type);
}

moxProcSymbol* NamedType(moxParser& parser, TypeHandle type) {
    return type.isUserType() ? SymbolByNumber(parser.instance, type.number) : nullptr;
}

TypeHandle FindClassType(moxParser& parser, std::string_view name) {
    const TypeHandle type = FindObjectType(parser.instance, name, /*allowHidden=*/false);
    if (type == TypeHandle{}) parser.diagnostics.report(Error::NotARecord, name);
    return type;
}

uint8_t StorageClassByte(const moxVarSymbol& variable, ParserValue* value) {
    const bool isGlobal = variable.scope == SymbolScope::Global;
    if (!isGlobal && variable.scope != SymbolScope::Module && !variable.has(var_flag::kStatic)) return 0;
    if (value != nullptr) value->flags.mayNeedLock = true;
    return isGlobal ? kGlobalStorageClass : kModuleStorageClass;
}

}  // namespace kx::compiler
