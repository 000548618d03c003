// Where a variable or constant lives, and the storage flags that tell the engine how to set it up and release it.
#include "engine/compiler/output/variable_entries.h"

#include <optional>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/output/type_descriptors.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/values/script_string.h"

namespace kx::compiler {
namespace {

uint16_t ObjectFlags(const moxClassSymbol* objectClass) {
    uint16_t flags = storage_flag::kObject;
    if (objectClass == nullptr) return flags;
    if (objectClass->specialMember(SpecialMember::DecRef) != nullptr) flags |= storage_flag::kRelease;
    if (objectClass->has(MOX_CLASS_AUTO_CREATE)) flags |= storage_flag::kAutoCreate;
    return flags;
}

/// The flags that a value of the type needs, or each element if it is an array's. The type has its descriptor.
uint16_t StorageFlagsOf(moxParser& parser, TypeHandle type) {
    if (type.is(TypeCode::String) || type.is(TypeCode::Variant)) return storage_flag::kText;
    if (type.is(TypeCode::DialogHandle)) return storage_flag::kRelease;
    if (type.isObject()) return ObjectFlags(ClassByNumber(parser.instance, type.number));
    const moxProcSymbol* symbol = type.isUserType() ? NamedType(parser, type) : nullptr;
    return symbol != nullptr ? symbol->storageFlags : uint16_t{0};
}

uint16_t OriginFlag(const moxVarSymbol& symbol) {
    return symbol.has(var_flag::kRegistered) ? storage_flag::kRegistered : uint16_t{0};
}

uint16_t AllocateStorage(moxParser& parser, TypeHandle type, bool inFrame) {
    std::optional<ModuleStorageScope> moduleAreas;
    if (!inFrame) moduleAreas.emplace(parser);
    const int offset = UsesDescriptorSlot(type) ? AllocDescriptorSlot(parser) : AllocVariableStorage(parser, type);
    return static_cast<uint16_t>(offset);
}

/// Enters the symbol in the table of its scope, and gives its index there.
uint16_t Enter(moxParser& parser, const moxVarSymbol& symbol, VarEntry entry, size_t size) {
    int scope = symbol.scope == SymbolScope::Global ? ModuleImage::kGlobalScope : ModuleImage::kModuleScope;
    if (symbol.scope == SymbolScope::Local) {
        // A procedure whose header failed has no entry, and its module will not be written.
        if (parser.procedure.index < 0) return 0;
        scope = parser.procedure.index;
    }
    const std::string_view name = symbol.name().empty() ? kHiddenName : symbol.name();
    return parser.image.AddVariableEntry(name, entry, static_cast<uint16_t>(size), scope);
}

/// A constant as the module stores it.
struct ConstantBytes {
    TypeCode type;
    const void* data;
    size_t size;
};

ConstantBytes BytesOf(const MOX_TAGVARIANT& constant) {
    // The only constant object is Nothing.
    static constexpr uint8_t kNothing[6] = {};
    const void* number = &constant.value;
    switch (static_cast<VarType>(constant.type)) {
        case VarType::Integer: return {TypeCode::Integer, number, sizeof(int16_t)};
        case VarType::Long: return {TypeCode::Long, number, sizeof(int32_t)};
        case VarType::Single: return {TypeCode::Single, number, sizeof(float)};
        case VarType::Double: return {TypeCode::Double, number, sizeof(double)};
        case VarType::Currency: return {TypeCode::Currency, number, sizeof(int64_t)};
        case VarType::Date: return {TypeCode::Date, number, sizeof(double)};
        case VarType::String:
            return {TypeCode::String, constant.value.string, ScriptStringLength(constant.value.string)};
        case VarType::Object: return {TypeCode::ClassObject, kNothing, sizeof kNothing};
        case VarType::Null: return {TypeCode::Null, nullptr, 0};
        default: return {TypeCode::None, nullptr, 0};
    }
}

}  // namespace

int32_t AssignSymbolStorage(moxParser& parser, moxVarSymbol& symbol) {
    if (symbol.storageSlot != kUnbound) return symbol.storageSlot;
    if (symbol.kind == SymbolKind::Parameter) {
        // The argument belongs to the caller, and the prototype describes it.
        return symbol.storageSlot = kFirstParameterOffset - kParameterSlotSize * symbol.position;
    }

    VarEntry entry{StoredType(parser, symbol.type)};
    entry.flags = StorageFlagsOf(parser, symbol.type);
    if (symbol.type.isArray()) {
        entry.type.number = EmitArrayDescriptor(parser, symbol, entry.type.number);
        entry.flags |= storage_flag::kArray;
    }
    const bool needsCare = entry.flags != 0;
    entry.flags |= OriginFlag(symbol);
    const auto size = static_cast<size_t>(ValueSize(parser, symbol.type));
    if (symbol.scope == SymbolScope::Global) return symbol.storageSlot = Enter(parser, symbol, entry, size);

    const bool inFrame = symbol.scope == SymbolScope::Local && !symbol.has(var_flag::kStatic);
    if (inFrame) entry.flags |= storage_flag::kAutomatic;
    entry.offset = AllocateStorage(parser, symbol.type, inFrame);
    // Even a variable without a name needs its entry if it must be released, or counted into the module's storage.
    if (!symbol.name().empty() || needsCare || !inFrame) Enter(parser, symbol, entry, size);
    if (!inFrame) symbol.scope = SymbolScope::Module;
    return symbol.storageSlot = entry.offset;
}

uint16_t DeclareNamedConstant(moxParser& parser, moxConstSymbol& symbol) {
    if (symbol.storageSlot != kUnbound) return static_cast<uint16_t>(symbol.storageSlot);
    const ConstantBytes value = BytesOf(symbol.value);
    const uint16_t offset = parser.image.AllocConstantSpace(value.data, value.size);
    const auto flags = static_cast<uint16_t>(storage_flag::kConstant | OriginFlag(symbol));
    if (!symbol.name().empty()) Enter(parser, symbol, {value.type, offset, flags}, value.size);
    symbol.storageSlot = offset;
    return offset;
}

}  // namespace kx::compiler
