// Declares variables and constants, and keeps the Def types that undeclared names take.
// A variable gets its storage at its first use, so one that is never used costs the module nothing.
#include "engine/compiler/codegen/declarations.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/codegen/variable_access.h"
#include "engine/compiler/output/type_descriptors.h"
#include "engine/compiler/output/variable_entries.h"
#include "engine/core/symbols/class_symbol.h"
#include "engine/core/symbols/name_resolution.h"
#include "platform/text/code_page.h"

namespace kx::compiler {
namespace {

// The limit for a ReDim of an array that already exists. One that declares its array is held to
// kMaxDimensions instead.
constexpr size_t kMaxRedimDimensions = 8;
// Limits the product over all dimensions, not each one. A single dimension from -32768 to 32767
// has 65536 elements and is already too large.
constexpr int64_t kMaxElements = 65534;

// The flags of the one module entry that BeginScriptLevelCode makes for the hidden text. They ask
// for it to be initialised and released.
constexpr uint16_t kModuleTextFlags = 0x0200 | storage_flag::kInitialise | storage_flag::kRelease;

// DeclareTypedVariable refuses arrays of these types and accepts the dialog word only with them.
bool IsDialog(TypeHandle type) {
    return type.is(TypeCode::UserDialog) || type.is(TypeCode::AppDialog);
}

// Every scope but Local shares one table, which holds variables and constants as well as
// procedures.
moxSymbolTable& TableFor(moxParser& parser, SymbolScope scope) {
    return scope == SymbolScope::Local ? parser.names.localNames : parser.names.moduleProcedures;
}

// The symbol has no storage yet and is in no table. The caller must hand it to a name table or to
// the hidden symbols, which then own it.
std::unique_ptr<moxVarSymbol> CreateVariableSymbol(moxParser& parser, std::string_view name, TypeHandle type,
                                                   SymbolScope scope, StaticMode mode) {
    auto variable = std::make_unique<moxVarSymbol>(parser.instance, /*permanent=*/false, name);
    variable->type = type;
    variable->scope = scope;
    if (mode != StaticMode::None) variable->flags |= var_flag::kStatic;
    return variable;
}

std::unique_ptr<moxConstSymbol> CreateConstantSymbol(moxParser& parser, std::string_view name, SymbolScope scope,
                                                     const ParserValue& value) {
    auto constant = std::make_unique<moxConstSymbol>(parser.instance, /*permanent=*/false, name);
    // The type comes from what the constant holds, not from `value.type`. The symbol gets its own
    // copy of the variant, so it does not depend on the life of `value`; a failed copy is fatal.
    constant->type = DeclaredTypeOf(value);
    constant->scope = scope;
    const Error status = _MOXVARIANTCOPY(parser.context, static_cast<Variant&>(constant->value), value.constant);
    if (Failed(status)) parser.diagnostics.fatal(status);
    return constant;
}

// Returns null only for a redefinition, which has been reported by then. An absent `bounds`
// declares a single variable, while an empty list declares a dynamic array.
moxVarSymbol* DeclareWithType(moxParser& parser, std::string_view name, TypeHandle type, BoundsList bounds) {
    if (CheckRedefinition(parser, name)) return nullptr;
    const DeclarationState& state = parser.declarations;
    auto created = CreateVariableSymbol(parser, name, type, state.scope, state.staticMode);
    if (bounds) {
        if (const Error error = BuildDimensionRecord(*created, *bounds); Failed(error)) {
            parser.diagnostics.report(error, name);
            // Bad bounds still leave an array, now a dynamic one, so the name is declared and
            // later subscripts find an array type.
            BuildDimensionRecord(*created, {});
        }
    }
    moxVarSymbol& variable = TableFor(parser, state.scope).insert(std::move(created));
    // Storage is assigned at once only when declarations are to be described. Otherwise it waits
    // for the first use.
    if (DescribesDeclarations(parser)) AssignSymbolStorage(parser, variable);
    return &variable;
}

/// Whether the types written in a ReDim agree with that of the array's elements.
bool KeepsElementType(const VariableDeclaration& item, ReDimForm form, TypeHandle existing) {
    // A named type is compared by its number, since records and objects of different types share
    // the same type code.
    if (form.namedType) {
        const bool isNamed = existing.is(TypeCode::Record) || existing.isObject();
        return isNamed && existing.number == item.asType.number;
    }
    if (!IsGiven(item.suffixType) && !IsGiven(item.asType)) return true;
    // One match is enough. For an Integer array, ReDim As Integer agrees and ReDim As Long does
    // not, while a ReDim without a type agrees with any element type.
    return existing.base() == item.suffixType || existing.base() == item.asType;
}

/// The array that a ReDim names, declared as a dynamic one if it is new. Null after an error.
moxVarSymbol* FindReDimArray(moxParser& parser, VariableDeclaration item, ReDimForm form) {
    Diagnostics& diagnostics = parser.diagnostics;
    moxSymbol* existing = FindProcSymbol(parser.instance, item.name);
    if (static_cast<size_t>(form.dimensions) > (existing != nullptr ? kMaxRedimDimensions : kMaxDimensions)) {
        diagnostics.report(Error::TooManyDimensions, item.name);
        return nullptr;
    }
    // The empty bounds list makes the new array dynamic; the actual bounds are applied by the
    // ReDim instruction. `item` is a copy, so the caller's declaration is not changed. The
    // declared symbol can still fail to be an array, because DeclareTypedVariable drops the bounds
    // for types that allow none.
    if (existing == nullptr) {
        item.bounds.emplace();
        moxVarSymbol* declared = form.namedType ? DeclareTypedVariable(parser, item) : DeclareVariable(parser, item);
        return declared != nullptr && declared->type.isArray() ? declared : nullptr;
    }

    // A type conflict is reported but does not stop the ReDim. Only a symbol that is no array
    // does, since there is nothing to give new bounds to.
    if (IsGiven(item.suffixType) && IsGiven(item.asType)) diagnostics.report(Error::VariableTypeConflict, item.name);
    if (!KeepsElementType(item, form, existing->type)) diagnostics.report(Error::ArrayTypeChanged, item.name);
    if (!existing->type.isArray()) {
        diagnostics.report(Error::NotAnArray, item.name);
        return nullptr;
    }
    return existing->as<moxVarSymbol>();
}

/// The index of a letter in the table of Def types.
std::optional<size_t> LetterIndex(moxParser& parser, char letter) {
    // Case makes no difference: both c and C give 2. Anything but an ASCII letter is reported and
    // gives no index.
    if (platform::IsAsciiLetter(letter)) return platform::ToUpper(letter) - 'A';
    parser.diagnostics.report(Error::DefTypeSyntax);
    return std::nullopt;
}

// Global constants are described whatever the options say. Variables, records and data types are
// described only when registered names are selected.
void DescribeRegisteredName(moxParser& parser, moxSymbol& symbol) {
    const bool selected = parser.options.descriptors.registered;
    if (symbol.kind == SymbolKind::Constant) {
        if (selected || symbol.scope == SymbolScope::Global) DeclareNamedConstant(parser, *symbol.as<moxConstSymbol>());
    } else if (selected && symbol.kind == SymbolKind::Variable && !symbol.type.is(TypeCode::NoValue)) {
        AssignSymbolStorage(parser, *symbol.as<moxVarSymbol>());
    } else if (selected && symbol.kind == SymbolKind::ProcedureLike) {
        if (symbol.type.is(TypeCode::Record) || symbol.type.is(TypeCode::Adt)) {
            EmitTypeDescriptor(parser, *symbol.as<moxProcSymbol>());
        }
    }
}

}  // namespace

// Has to run before other module-level code is compiled: it resets the scope, the Def types and
// the storage pools that later declarations build on.
void BeginScriptLevelCode(moxParser& parser) {
    parser.declarations.scope = SymbolScope::Module;
    parser.declarations.defTypes = {};
    ResetStoragePools(parser);

    const TypeHandle text = TypeCode::HeapText;
    // The storage must be taken after the pools are reset, or the reset would forget that it is in
    // use and the slot could be given out again.
    const VarEntry entry{text, static_cast<uint16_t>(AllocVariableStorage(parser, text)), kModuleTextFlags};
    parser.image.AddVariableEntry(kHiddenName, entry, static_cast<uint16_t>(ValueSize(parser, text)),
                                  ModuleImage::kModuleScope);

    NameTables& names = parser.names;
    for (moxSymbolTable* table :
         {&names.registeredProcedures, &names.registeredTypes, &names.moduleProcedures, &names.moduleTypes}) {
        for (moxSymbol& symbol : *table) DescribeRegisteredName(parser, symbol);
    }
}

void DeclareMeVariable(moxParser& parser, TypeHandle type) {
    auto me = CreateVariableSymbol(parser, "me", type, SymbolScope::Module, StaticMode::None);
    // This replaces all flags rather than adding one, so the symbol carries kMe alone.
    me->flags = var_flag::kMe;
    parser.names.moduleProcedures.insert(std::move(me));
    moxProcSymbol* objectClass = NamedType(parser, type);
    // Null when the type names no class symbol, so users of the field have to expect that.
    parser.objectModuleClass = objectClass != nullptr ? objectClass->as<moxClassSymbol>() : nullptr;
}

bool DescribesDeclarations(const moxParser& parser) {
    const DescriptorSelection& selection = parser.options.descriptors;
    // The selection changes at the point where includes have been used, so the same kind of
    // declaration can be described in one part of a module and not in another.
    return parser.declarations.includeUsed ? selection.afterInclude : selection.beforeInclude;
}

// True means that the error has been reported and the caller must not declare the name. Empty and
// hidden names are exempt, so any number of them can exist together.
bool CheckRedefinition(moxParser& parser, std::string_view name) {
    if (name.empty() || name.starts_with(kHiddenName)) return false;
    moxSymbol* found = FindProcSymbol(parser.instance, name);
    if (found == nullptr) return false;
    // A Static local has the module's scope once it has its storage, but is a local all the same.
    const auto* variable = found->as<moxVarSymbol>();
    const bool isTaken = variable != nullptr && variable->has(var_flag::kReferenced | var_flag::kStatic);
    // A name may otherwise hide one of another scope: a local x is accepted beside a module
    // constant x, but not beside another local x.
    if (!isTaken && found->scope != parser.declarations.scope) return false;
    parser.diagnostics.report(Error::VariableRedefined, name);
    return true;
}

// The pair returned is in order even after the error. Bounds 5 To 2 are reported once and become 5
// To 5, which BuildDimensionRecord then accepts without a second message.
BoundPair MakeBoundPair(moxParser& parser, int16_t lower, int16_t upper) {
    if (upper < lower) parser.diagnostics.report(Error::LowerBoundAboveUpper);
    return {lower, std::max(lower, upper)};
}

// Everything is checked before the array is changed, so an error leaves the symbol as it was and
// DeclareWithType can call again with no bounds.
Error BuildDimensionRecord(moxVarSymbol& array, std::span<const BoundPair> bounds) {
    if (bounds.size() > kMaxDimensions) return Error::TooManyDimensions;
    int64_t elements = 1;
    for (const BoundPair& pair : bounds) {
        if (pair.upper < pair.lower) return Error::LowerBoundAboveUpper;
        // Bounds 1 To 10 and 0 To 4 give 10 * 5 = 50 elements. Testing after each factor keeps the
        // product small: at most 65534 is multiplied by at most 65536, far below the 64-bit limit.
        elements *= pair.upper - pair.lower + 1;
        if (elements > kMaxElements) return Error::ArrayTooLarge;
    }
    array.dimensions = {.count = static_cast<uint8_t>(bounds.size()),
                        .elementSize = static_cast<uint16_t>(ValueSize(array.owner(), array.type.element())),
                        .bounds = {bounds.begin(), bounds.end()}};
    array.type = array.type.with(TypeHandle::kArray);
    // Without bounds the count stays 0, which CompileReDim takes as not yet decided.
    if (bounds.empty()) array.type = array.type.with(TypeHandle::kDynamicArray);
    return Error::None;
}

// A suffix or an As type decides alone, and with neither the first letter of the name does. With
// both, the conflict is reported and the variable is declared as Variant.
moxVarSymbol* DeclareVariable(moxParser& parser, VariableDeclaration item) {
    TypeHandle type = IsGiven(item.suffixType) ? item.suffixType : item.asType;
    if (!IsGiven(type)) {
        type = GetDefTypeForName(parser, item.name);
    } else if (IsGiven(item.suffixType) && IsGiven(item.asType)) {
        parser.diagnostics.report(Error::VariableTypeConflict, item.name);
        type = TypeCode::Variant;
    }
    return DeclareWithType(parser, item.name, type, item.bounds);
}

// Apart from a missing type, which gives null without a message here, errors do not stop the
// declaration. An array of an unsupported type is declared as a single variable, and a type that
// is no dialog is still used.
moxVarSymbol* DeclareTypedVariable(moxParser& parser, VariableDeclaration item, bool dialogWord) {
    const TypeHandle type = item.asType;
    if (!IsGiven(type)) return nullptr;
    Diagnostics& diagnostics = parser.diagnostics;
    if (IsGiven(item.suffixType)) diagnostics.report(Error::VariableTypeConflict, item.name);
    if (item.bounds && (dialogWord || IsDialog(type) || type.is(TypeCode::Adt))) {
        diagnostics.report(Error::ArrayOfUnsupportedType, item.name);
        item.bounds.reset();
    }
    if (dialogWord && !IsDialog(type)) {
        const moxProcSymbol* named = NamedType(parser, type);
        diagnostics.report(Error::NotADialog, named != nullptr ? named->name() : item.name);
    }
    return DeclareWithType(parser, item.name, type, item.bounds);
}

// With explicit declarations the missing one is an error, otherwise a warning if warnings are on.
// The variable is declared in either case, so the caller has a symbol to go on with and later uses
// of the name find it.
moxVarSymbol* DeclareImplicitVariable(moxParser& parser, std::string_view name, TypeHandle suffixType) {
    if (parser.options.explicitDeclarations) {
        parser.diagnostics.report(Error::VariableUndefined, name);
    } else if (parser.options.warningLevel > 0) {
        parser.diagnostics.report(Error::NoDim, name);
    }
    return DeclareVariable(parser, {.name = name, .suffixType = suffixType});
}

moxVarSymbol& DeclareHiddenVariable(moxParser& parser, TypeHandle type, StaticMode mode) {
    // Only a variable with a name is entered in the module's tables, by which the frame releases what it owns.
    const std::string_view name = type.isNumeric() ? std::string_view{} : kHiddenName;
    const SymbolScope scope = parser.procedure.isOpen() ? SymbolScope::Local : SymbolScope::Module;
    // The hidden symbols own the variable and no name table lists it, so a lookup by name cannot
    // find it. They hold pointers, so the reference stays good when more are added.
    moxVarSymbol& variable =
        *parser.declarations.hiddenSymbols.emplace_back(CreateVariableSymbol(parser, name, type, scope, mode));
    AssignSymbolStorage(parser, variable);
    return variable;
}

int DeclareHiddenSlot(moxParser& parser, TypeHandle type) {
    // A plain number in the frame has no name and owns nothing, so no table lists it: the storage is all there is.
    const bool isPlainNumber = type == type.base() && type.isNumeric() && !type.isUserType();
    if (isPlainNumber && parser.procedure.isOpen()) return AllocVariableStorage(parser, type);
    return DeclareHiddenVariable(parser, type).storageSlot;
}

// The constant is converted before the name is checked. If the conversion fails, it is reported
// and the name is declared as the Long constant 0.
moxConstSymbol* DeclareConstant(moxParser& parser, std::string_view name, SymbolScope scope, TypeHandle asType,
                                ParserValue value) {
    if (!value.flags.constant) {
        parser.diagnostics.report(Error::NotConstant, name);
        return nullptr;
    }
    // Variant is left out because converting to it would turn the constant into code, and the
    // symbol needs a value known at compile time.
    if (IsGiven(asType) && !asType.is(TypeCode::Variant)) CoerceValue(parser, value, asType);
    if (CheckRedefinition(parser, name)) return nullptr;
    moxConstSymbol& constant = TableFor(parser, scope).insert(CreateConstantSymbol(parser, name, scope, value));
    if (scope == SymbolScope::Global || DescribesDeclarations(parser)) DeclareNamedConstant(parser, constant);
    return &constant;
}

// After an error the result is still a constant, made from a default Variant, so the caller can
// treat it like any other.
ParserValue ResolveConstName(moxParser& parser, std::string_view name) {
    moxSymbol* symbol = FindProcSymbol(parser.instance, name);
    if (symbol != nullptr && symbol->kind == SymbolKind::Constant) {
        return ValueFromSymbol(parser, *symbol->as<moxVarSymbol>());
    }
    parser.diagnostics.report(symbol == nullptr ? Error::VariableUndefined : Error::NotConstant, name);
    return MakeConstantVariant(parser, Variant{});
}

// Keeps the value of a selector so that it can be read repeatedly without evaluating it again. A
// constant needs no storage or code, only a symbol. Any other value must already be on the stack,
// because the store takes it from under the address pushed here.
moxVarSymbol& DeclareSelectorTemporary(moxParser& parser, ParserValue selector) {
    if (selector.flags.constant) {
        auto constant = CreateConstantSymbol(parser, {}, SymbolScope::Local, selector);
        return *parser.declarations.hiddenSymbols.emplace_back(std::move(constant));
    }
    // The base type drops the modifiers of the selector's type, since the temporary holds one
    // plain value. Truth is kept as Integer.
    TypeHandle type = selector.type.base();
    if (type.is(TypeCode::Truth)) type = TypeCode::Integer;
    // Declared As New, the temporary would make an object of its own.
    if (type.isObject()) type = {TypeCode::ClassObject, type.number};

    moxVarSymbol& temporary = DeclareHiddenVariable(parser, type);
    EmitPushSymbolAddress(parser, temporary);
    EmitStoreByType(parser, type);
    return temporary;
}

// Errors in the dimension count or the kind of array are reported without stopping, so the
// instruction is emitted whenever an array symbol was found.
void CompileReDim(moxParser& parser, VariableDeclaration item, ReDimForm form) {
    moxVarSymbol* array = FindReDimArray(parser, item, form);
    if (array == nullptr) return;

    uint8_t& dimensions = array->dimensions.count;
    // The first ReDim of an array declared without bounds fixes its number of dimensions. After
    // one with two subscripts, a later one with a single subscript is reported.
    if (dimensions == 0) dimensions = static_cast<uint8_t>(form.dimensions);
    if (dimensions != form.dimensions) parser.diagnostics.report(Error::WrongSubscriptCount, item.name);
    // A parameter is exempt from this compile-time test, whatever its type says.
    if (array->kind != SymbolKind::Parameter && !array->type.isDynamicArray()) {
        parser.diagnostics.report(Error::ArrayNotDynamic, item.name);
    }

    MarkSymbolUsed(parser, *array);
    // The storage must exist before the address is pushed, as this may be the first use of the
    // array.
    AssignSymbolStorage(parser, *array);
    EmitPushSymbolAddress(parser, *array);
    parser.code.emit(form.preserve ? Op::REDIM_PRESERVE : Op::REDIM, form.dimensions);
}

void SetDefTypeRange(moxParser& parser, TypeHandle type, char first, char last) {
    std::optional<size_t> from = LetterIndex(parser, first);
    // The second letter is looked at only when the first was good, so a bad range gives one
    // message, not two.
    std::optional<size_t> to = from ? LetterIndex(parser, last) : std::nullopt;
    if (!to) return;
    if (*to < *from) {
        parser.diagnostics.report(Error::DefTypeRangeOrder);
        // A reversed range is reported and then used in the right order, so that the subtraction
        // below cannot wrap around.
        std::swap(from, to);
    }
    // Both ends belong to the range: C to E starts at index 2 and has 4 - 2 + 1 = 3 entries.
    const auto range = std::span{parser.declarations.defTypes}.subspan(*from, *to - *from + 1);
    // A single letter that already has a type rejects the whole range, and no entry is changed.
    if (std::any_of(range.begin(), range.end(), IsGiven)) return parser.diagnostics.report(Error::DuplicateDefType);
    std::fill(range.begin(), range.end(), type);
}

TypeHandle GetDefTypeForName(moxParser& parser, std::string_view name) {
    // An empty name is looked up by the first character of the hidden name. If the character is no
    // letter, LetterIndex has reported it and the type is Single; a letter without a Def type
    // gives Variant.
    const std::optional<size_t> letter = LetterIndex(parser, name.empty() ? kHiddenName.front() : name.front());
    if (!letter) return TypeCode::Single;
    const TypeHandle type = parser.declarations.defTypes[*letter];
    return IsGiven(type) ? type : TypeCode::Variant;
}

}  // namespace kx::compiler
