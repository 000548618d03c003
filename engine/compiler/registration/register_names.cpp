// The exports that register procedures, constants and variables, and choose the default object variable.
#include <kx/registration.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/compiler/codegen/declarations.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/registration/host_input.h"
#include "engine/compiler/registration/host_signatures.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/symbols/class_symbol.h"
#include "engine/core/symbols/name_resolution.h"
#include "engine/core/values/string_descriptor.h"
#include "platform/text/utf8.h"

namespace kx::compiler {
namespace {

void RegisterProcedure(Instance& instance, const HostRoutine& routine) {
    const bool permanent = BeginRegistration(instance);
    NamedSignature signature = BuildHostSignature(instance, routine, permanent);
    moxSymbolTable& table = instance.names.proceduresFor(permanent);
    moxSymbol* symbol = FindDeclared(table, signature.name);
    if (symbol == nullptr) {
        symbol = &table.insert(std::make_unique<moxExternProcSymbol>(instance, permanent, signature.name));
    }
    Require(symbol->procChain() != nullptr, Error::InvalidRedefinition);
    symbol->procChain()->add(std::move(signature.record));
}

SymbolScope HostScope(int16_t scope) {
    Require(scope == MOX_SCOPE_GLOBAL || scope == MOX_SCOPE_MODULE, Error::BadScope);
    return static_cast<SymbolScope>(scope);
}

/// A constant or variable whose name is still free, and which is in no table yet.
template <class Symbol>
std::unique_ptr<Symbol> CreateValueSymbol(Instance& instance, const char* name, MOXTYPE type, SymbolScope scope) {
    const bool permanent = BeginRegistration(instance);
    const platform::CodePageName spelt{HostText(name)};
    auto symbol = std::make_unique<Symbol>(instance, permanent, CheckedName(spelt));
    symbol->type = HostStorageType(instance, type, permanent);
    symbol->scope = scope;
    symbol->flags = var_flag::kRegistered;
    Require(FindDeclared(instance.names.proceduresFor(permanent), spelt) == nullptr, Error::VariableRedefined);
    return symbol;
}

void InsertValueSymbol(std::unique_ptr<moxVarSymbol> symbol) {
    moxSymbolTable& table = symbol->owner().names.proceduresFor(symbol->isPermanent());
    table.insert(std::move(symbol));
}

Error CopyHostValue(Instance& instance, Variant& destination, TypeHandle type, const void* value) {
    if (type == TypeCode::String) {
        return SetVariantText(instance.context, destination, TextOf(*static_cast<const StringDescr*>(value)));
    }
    const VarType varType = TypeCodeToVarType(type);
    if (IsNumeric(varType)) {
        destination = Variant::ofType(varType);
        std::memcpy(&destination.value, value, static_cast<size_t>(ValueSize(instance, type)));
        return Error::None;
    }
    if (varType != VarType::Variant) return Error::Failed;
    const Variant given = Dereferenced(Load<Variant>(value));
    const bool canBeCompiled = IsNumeric(given.varType()) || given.is(VarType::String) || given.is(VarType::Null);
    return canBeCompiled ? _MOXVARIANTCOPY(instance.context, destination, given) : Error::Failed;
}

void RegisterConstant(Instance& instance, const char* name, MOXTYPE type, int16_t scope, const void* value) {
    Require(TypeHandle::fromBits(type).number == 0, Error::BadConstantType);
    // A constant's value is a number, a text or a variant: any other type is refused as a value of its own would be.
    Require(!TypeHandle::fromBits(type).isUserType() && IsValueType(TypeHandle::fromBits(type)), Error::Failed);
    auto constant = CreateValueSymbol<moxConstSymbol>(instance, name, type, HostScope(scope));
    Require(value != nullptr, Error::InvalidProcedureCall);
    RefuseOn(CopyHostValue(instance, static_cast<Variant&>(constant->value), constant->type, value));
    InsertValueSymbol(std::move(constant));
}

void RegisterVariable(Instance& instance, const char* name, MOXTYPE type, SymbolScope scope,
                      std::span<const BoundPair> bounds) {
    auto variable = CreateValueSymbol<moxVarSymbol>(instance, name, type, scope);
    if (variable->type.isArray()) RefuseOn(BuildDimensionRecord(*variable, bounds));
    InsertValueSymbol(std::move(variable));
}

std::vector<BoundPair> HostBounds(TypeHandle type, int dimensions, const int16_t* bounds) {
    Require(type.isArray(), Error::NotAnArray);
    Require(dimensions >= 0, Error::InvalidProcedureCall);
    Require(type.isDynamicArray() == (dimensions == 0), Error::LowerBoundAboveUpper);
    Require(dimensions == 0 || bounds != nullptr, Error::BoundOutOfRange);
    std::vector<BoundPair> pairs;
    for (int i = 0; i < dimensions; ++i) pairs.push_back({bounds[2 * i], bounds[2 * i + 1]});
    return pairs;
}

void SetDefaultVariable(Instance& instance, std::string_view name) {
    moxVarSymbol* variable = nullptr;
    moxClassSymbol* variableClass = nullptr;
    if (!name.empty()) {
        moxSymbol* symbol = FindProcSymbol(instance, name);
        Require(symbol != nullptr, Error::UnknownGlobal);
        const TypeHandle type = symbol->type;
        const bool isObjectVariable =
            symbol->kind == SymbolKind::Variable && type.withNumber(0) == TypeCode::ClassObject;
        moxProcSymbol* named = isObjectVariable ? SymbolByNumber(instance, type.number) : nullptr;
        Require(named != nullptr, Error::BadDefaultVariable);
        variable = symbol->as<moxVarSymbol>();
        variableClass = named->as<moxClassSymbol>();
    }
    instance.names.defaultVariable = variable;
    instance.names.defaultClass = variableClass;
}

}  // namespace
}  // namespace kx::compiler

using namespace kx;
using namespace kx::compiler;

MOXSTATUS kx::host::entries::MOXREGISTERDLLPROC(HMOX instance, const char* specification, int16_t count,
                                                const MOXTYPE* types, const char* library, int16_t ordinal) {
    return ::MOXREGISTERDLLPROCEX2(instance, MOX_PROC_PASCAL, specification, count, types, library, ordinal, nullptr);
}

MOXSTATUS kx::host::entries::MOXREGISTERDLLPROCEX(HMOX instance, uint16_t flags, const char* specification,
                                                  int16_t count, const MOXTYPE* types, const char* library,
                                                  int16_t ordinal) {
    return ::MOXREGISTERDLLPROCEX2(instance, flags, specification, count, types, library, ordinal, nullptr);
}

MOXSTATUS kx::host::entries::MOXREGISTERDLLPROCEX2(HMOX instance, uint16_t flags, const char* specification,
                                                   int16_t count, const MOXTYPE* types, const char* library,
                                                   int16_t ordinal, const char* entry) {
    return ExportOnInstance(instance, [&](Instance& owner) {
        const platform::CodePageName spelt{HostText(specification)};
        RegisterProcedure(owner, {flags, spelt, count, types, library, ordinal, entry});
    });
}

MOXSTATUS kx::host::entries::MOXREGISTERCONST(HMOX instance, const char* name, MOXTYPE type, int16_t scope,
                                              const void* value) {
    return ExportOnInstance(instance, [&](Instance& owner) { RegisterConstant(owner, name, type, scope, value); });
}

MOXSTATUS kx::host::entries::MOXREGISTERVAR(HMOX instance, const char* name, MOXTYPE type, int16_t scope) {
    return ExportOnInstance(instance, [&](Instance& owner) {
        const SymbolScope checkedScope = HostScope(scope);
        const TypeHandle handle = TypeHandle::fromBits(type);
        Require(!handle.isArray() || handle.isDynamicArray(), Error::WrongSubscriptCount);
        RegisterVariable(owner, name, type, checkedScope, {});
    });
}

MOXSTATUS kx::host::entries::MOXREGISTERVARARRAY(HMOX instance, const char* name, MOXTYPE type, int16_t scope,
                                                 int16_t dimensions, const int16_t* bounds) {
    return ExportOnInstance(instance, [&](Instance& owner) {
        const SymbolScope checkedScope = HostScope(scope);
        RegisterVariable(owner, name, type, checkedScope, HostBounds(TypeHandle::fromBits(type), dimensions, bounds));
    });
}

MOXSTATUS kx::host::entries::MOXSETDEFAULTVARIABLE(HMOX instance, const char* name) {
    return ExportOnInstance(
        instance, [&](Instance& owner) { SetDefaultVariable(owner, platform::CodePageName{HostText(name)}); });
}
