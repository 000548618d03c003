// Checks procedure headers and turns them into signatures, and opens and closes the scope and frame of a body.
#include "engine/compiler/codegen/procedures.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "engine/compiler/codegen/calls.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/output/procedure_entries.h"
#include "engine/compiler/output/type_descriptors.h"
#include "engine/compiler/output/variable_entries.h"
#include "engine/core/symbols/name_resolution.h"
#include "platform/text/code_page.h"

namespace kx::compiler {
namespace {

constexpr size_t kMaxParameters = 32;
constexpr TypeHandle kNoResult = TypeCode::NoValue;

bool IsFunction(const moxExternProcSymbol& procedure) {
    return procedure.declaredResultType != kNoResult;
}

/// The symbol that `existing` stands for if a header may be compiled for it, which only a definition that was declared
/// ahead may.
moxExternProcSymbol* ReopenProcedure(moxParser& parser, moxSymbol& existing, TypeHandle suffixType, HeaderUse use) {
    auto* procedure = existing.as<moxExternProcSymbol>();
    const ProcRecord* record = procedure != nullptr ? procedure->signatures().newest() : nullptr;
    Error error = Error::ProcedureRedefined;
    if (record == nullptr) {
        error = Error::InvalidRedefinition;
    } else if (use == HeaderUse::Definition) {
        if (IsGiven(suffixType) && suffixType != record->resultType) {
            error = Error::FunctionTypeConflict;
        } else if (record->convention == convention::kDeclaredScript) {
            return procedure;
        }
    }
    parser.diagnostics.reportFirst(error, existing.name());
    return nullptr;
}

bool CanBeReturned(TypeHandle type) {
    if (type.isNumeric()) return !type.is(TypeCode::Date);
    return type.is(TypeCode::String) || type.is(TypeCode::Variant) || type.isObject();
}

TypeHandle ResultTypeOf(moxParser& parser, const moxExternProcSymbol& procedure, TypeHandle asType) {
    const TypeHandle declared = procedure.declaredResultType;
    if (IsGiven(asType)) {
        if (!IsFunction(procedure)) {
            parser.diagnostics.report(Error::SubHasNoType);
        } else if (!CanBeReturned(asType)) {
            parser.diagnostics.report(Error::InvalidFunctionType);
        } else {
            if (IsGiven(declared) && declared != asType) {
                parser.diagnostics.report(Error::FunctionTypeConflict, procedure.name());
            }
            return asType;
        }
    }
    return IsGiven(declared) ? declared : GetDefTypeForName(parser, procedure.name());
}

/// ByVal and As Any are for the routines of libraries alone.
TypeHandle CheckedParameterType(moxParser& parser, const Parameter& parameter, const ProcedureSource& source) {
    const bool isNative = source.kind == ProcedureSource::Kind::Library;
    TypeHandle type = parameter.type;
    if (type.isByValue() && !isNative) {
        parser.diagnostics.report(Error::ByValNotExternal, parameter.name);
        type = type.without(TypeHandle::kByValue);
    }
    if (type.is(TypeCode::Unconverted) && (!isNative || type.isArray())) {
        parser.diagnostics.report(Error::AnyNotAllowed, parameter.name);
        type = TypeCode::Double;
    }
    return type;
}

void DeclareParameter(moxParser& parser, std::string_view name, TypeHandle type, size_t position) {
    if (parser.names.localNames.find(name) != nullptr) return parser.diagnostics.report(Error::VariableRedefined, name);
    moxVarSymbol& parameter = parser.names.localNames.insert(
        std::make_unique<moxVarSymbol>(parser.instance, /*permanent=*/false, name, SymbolKind::Parameter));
    parameter.type = type.without(TypeHandle::kOptional);
    parameter.scope = SymbolScope::Local;
    parameter.position = static_cast<uint16_t>(position);
    if (type.isArray()) BuildDimensionRecord(parameter, {});
    AssignSymbolStorage(parser, parameter);
}

/// Fills in where the routine is and how it is called.
void LocateRoutine(ProcSpec& spec, const moxExternProcSymbol& procedure, const ProcedureSource& source) {
    if (source.kind == ProcedureSource::Kind::ThisScript) {
        spec.convention = convention::kDeclaredScript;
        spec.routineKind = RoutineKind::Script;
        return;
    }
    const bool isNative = source.kind == ProcedureSource::Kind::Library;
    spec.convention = isNative ? convention::kLibrary : convention::kExternalScript;
    spec.routineKind = isNative ? RoutineKind::Library : RoutineKind::Script;
    spec.libraryName = source.library;
    if (isNative && source.ordinal >= 0) {
        spec.ordinal = static_cast<int16_t>(source.ordinal);
    } else {
        spec.entryName = source.alias.empty() ? procedure.name() : source.alias;
    }
}

/// The record for a header: the one that declared the procedure ahead, or a new one.
ProcRecord& SignatureFor(moxParser& parser, moxExternProcSymbol& procedure, ProcSpec spec, bool resultTypeIsWritten) {
    if (platform::EqualsIgnoringCase(procedure.name(), "main")) {
        if (!spec.argumentTypes.empty() || spec.resultType != kNoResult) parser.diagnostics.report(Error::InvalidMain);
    }
    ProcRecord* declared = procedure.signatures().newest();
    if (declared == nullptr) return procedure.signatures().add(BuildProcRecord(parser.instance, std::move(spec)));

    const bool sameArguments = std::equal(spec.argumentTypes.begin(), spec.argumentTypes.end(),
                                          declared->argumentTypes.begin(), declared->argumentTypes.end());
    if (!sameArguments || (resultTypeIsWritten && spec.resultType != declared->resultType)) {
        parser.diagnostics.reportFirst(Error::DiffersFromDeclaration, procedure.name());
    }
    return *declared;
}

/// Enters a Declare'd routine in the module before any call needs it.
void DescribeDeclaration(moxParser& parser, const moxExternProcSymbol& procedure, ProcRecord& record) {
    if (record.convention == convention::kExternalScript) AddExternalDeclaration(parser, record);
    if (record.convention == convention::kLibrary) AddDllFunctionReference(parser, procedure.name(), record);
}

/// Emits LEAVE and gives ENTER_W the sizes of the frame, which are only now known.
void CompleteFrame(moxParser& parser) {
    const ProcedureState& state = parser.procedure;
    const bool callerReleasesResult = state.result != nullptr && state.result->type == TypeCode::Variant;
    parser.code.emit(Op::LEAVE, callerReleasesResult);

    EndStatementStorage(parser);
    const StorageOffsets sizes = SaveStorageOffsets(parser);
    const int releaseArea = TakeReleaseAreaSize(parser);
    const int frameSize = sizes.data + sizes.descriptors + releaseArea;
    if (frameSize > std::numeric_limits<uint16_t>::max()) parser.diagnostics.report(Error::StorageTooLarge);

    const int descriptorCount = sizes.descriptors / static_cast<int>(kDescriptorSlotSize);
    CodePosition word = state.entry;
    for (const int operand : {descriptorCount, frameSize, state.parameterCount * kParameterSlotSize, releaseArea}) {
        word += 2;
        parser.code.patchWord(word, operand);
    }
}

void CloseLocalScope(moxParser& parser) {
    for (moxVarSymbol* symbol : parser.procedure.usedSymbols) symbol->ClearMark();
    parser.procedure = {};
    parser.loops.clear();
    ResetGeneratedLabels(parser);
    ClearDialogInProgress(parser);

    parser.names.localNames.clear();
    parser.names.localTypes.clear();
    parser.declarations.hiddenSymbols.clear();
    parser.declarations.scope = SymbolScope::Module;
    parser.declarations.staticMode = StaticMode::None;

    ResetStoragePools(parser);
    RestoreStorageOffsets(parser, parser.storage.moduleOffsets);
}

}  // namespace

moxExternProcSymbol* DeclareProcedureSymbol(moxParser& parser, std::string_view name, ProcedureWord word,
                                            TypeHandle suffixType, HeaderUse use) {
    if (moxSymbol* existing = FindProcSymbol(parser.instance, name)) {
        return ReopenProcedure(parser, *existing, suffixType, use);
    }
    if (GetSymbolType(FindTypeSymbol(parser.instance, name)).is(TypeCode::AppDialog)) {
        parser.diagnostics.reportFirst(Error::InvalidRedefinition, name);
        return nullptr;
    }
    if (word == ProcedureWord::Sub && IsGiven(suffixType)) parser.diagnostics.reportFirst(Error::SubHasNoType);

    auto procedure = std::make_unique<moxExternProcSymbol>(parser.instance, /*permanent=*/false, name);
    procedure->declaredResultType = word == ProcedureWord::Sub ? kNoResult : suffixType;
    procedure->scope = SymbolScope::Module;
    return &parser.names.moduleProcedures.insert(std::move(procedure));
}

Parameter MakeParameter(moxParser& parser, std::string_view name, TypeHandle type, ParameterWords words) {
    if (type.is(TypeCode::None)) type = GetDefTypeForName(parser, name).with(type.word);
    if (words.optional && type != TypeCode::Variant) parser.diagnostics.report(Error::OptionalNotVariant);
    if (words.byValue && type.isArray()) {
        parser.diagnostics.report(Error::ArrayByValue, name);
    } else {
        if (words.byValue) type = type.with(TypeHandle::kByValue);
        if (words.optional) type = type.with(TypeHandle::kOptional);
    }
    return {std::string{name}, type};
}

int DefineProcedureHeader(moxParser& parser, moxExternProcSymbol* procedure, const ProcedureSource& source,
                          std::span<const Parameter> parameters, HeaderUse use, TypeHandle asType) {
    ProcSpec spec;
    if (procedure != nullptr) spec.resultType = ResultTypeOf(parser, *procedure, asType);
    if (parameters.size() > kMaxParameters) {
        parser.diagnostics.report(Error::TooManyParameters);
        parameters = parameters.first(kMaxParameters);
    }
    std::array<TypeHandle, kMaxParameters> types;
    for (size_t i = 0; i < parameters.size(); ++i) {
        types[i] = CheckedParameterType(parser, parameters[i], source);
        spec.parameterNames.add(parameters[i].name);
    }
    spec.argumentTypes = std::span{types}.first(parameters.size());

    ProcedureState& state = parser.procedure;
    if (use == HeaderUse::Definition) {
        state.parameterCount = static_cast<int>(parameters.size());
        state.parameterNames = spec.parameterNames;
    }
    if (procedure != nullptr) {
        LocateRoutine(spec, *procedure, source);
        ProcRecord& record = SignatureFor(parser, *procedure, std::move(spec), IsGiven(asType));
        procedure->flags |= var_flag::kHeaderCompiled;
        if (IsFunction(*procedure)) MarkSymbolUsed(parser, *procedure);
        if (use == HeaderUse::Definition) {
            record.convention = convention::kDefinedScript;
            state.index = BindProcedureSlot(parser, *procedure, record);
        } else if (DescribesDeclarations(parser)) {
            DescribeDeclaration(parser, *procedure, record);
        }
    }
    if (use == HeaderUse::Definition) {
        for (size_t i = 0; i < parameters.size(); ++i) DeclareParameter(parser, parameters[i].name, types[i], i);
    }
    return static_cast<int>(parameters.size());
}

void DeclareResultVariable(moxParser& parser, moxExternProcSymbol* procedure) {
    if (procedure == nullptr || !IsFunction(*procedure)) return;
    moxVarSymbol& result = parser.names.localNames.insert(std::make_unique<moxVarSymbol>(
        parser.instance, /*permanent=*/false, procedure->name(), SymbolKind::FunctionResult));
    result.type = kNoResult;
    result.scope = SymbolScope::Local;
    parser.procedure.result = &result;
}

void SetResultSlot(moxParser& parser, moxExternProcSymbol* procedure) {
    moxVarSymbol* result = parser.procedure.result;
    const ProcRecord* record = procedure != nullptr ? procedure->signatures().newest() : nullptr;
    if (result == nullptr || record == nullptr) return;

    const TypeHandle type = record->resultType;
    // For these the caller pushes the address of a temporary, for the others room for the value.
    const bool isAddress = type.is(TypeCode::String) || type.is(TypeCode::Variant) || type.isClassObject();
    const int size = isAddress ? kParameterSlotSize : RoundUpToSlots(ValueSize(parser, type));
    const int lastParameter =
        kFirstParameterOffset - (static_cast<int>(record->argumentCount()) - 1) * kParameterSlotSize;
    result->type = type;
    result->storageSlot = lastParameter - size;
}

void BeginProcedureBody(moxParser& parser, int firstLine, bool isPrivate) {
    // Error recovery can abandon a body without reaching its end.
    if (parser.procedure.isOpen()) {
        const StaticMode mode = parser.declarations.staticMode;
        CloseLocalScope(parser);
        parser.declarations.staticMode = mode;
    }
    parser.code.restart();
    parser.nodes.clear();
    parser.storage.moduleOffsets = SaveStorageOffsets(parser);
    ResetStoragePools(parser);
    parser.declarations.scope = SymbolScope::Local;

    ProcedureState& state = parser.procedure;
    state.firstLine = firstLine;
    state.isPrivate = isPrivate;
    state.entry = parser.code.emit(Op::ENTER_W, 0, 0, 0, 0);
}

void EndProcedure(moxParser& parser, moxExternProcSymbol* procedure, int lastLine) {
    const ProcedureState& state = parser.procedure;
    if (!state.isOpen()) return;
    CompleteFrame(parser);
    CloseOpenLoops(parser);
    CheckLabelsDefined(parser);

    // After an error no module is written, and the code need not be well formed.
    if (procedure != nullptr && parser.diagnostics.errorCount() == 0) {
        // Named arguments go by the names of a Declare, the module by those of the definition.
        ProcRecord definition = *procedure->signatures().newest();
        definition.parameterNames = state.parameterNames;
        StoreProcedure(parser, definition, static_cast<uint16_t>(state.firstLine), static_cast<uint16_t>(lastLine),
                       state.isPrivate);
    }
    CloseLocalScope(parser);
}

void ReleaseProcedureScope(moxParser& parser, moxExternProcSymbol* procedure) {
    if (parser.procedure.isOpen()) CloseLocalScope(parser);
    if (procedure != nullptr && procedure->signatures().empty()) parser.names.moduleProcedures.remove(*procedure);
}

void MarkSymbolUsed(moxParser& parser, moxVarSymbol& symbol) {
    if (symbol.has(var_flag::kReferenced)) return;
    symbol.flags |= var_flag::kReferenced;
    if (symbol.scope != SymbolScope::Local) parser.procedure.usedSymbols.push_back(&symbol);
}

void CheckDeclaredProcedures(moxParser& parser) {
    CheckFloatingPointFault(parser);
    for (moxSymbol& symbol : parser.names.moduleProcedures) {
        const ProcChain* signatures = symbol.procChain();
        if (signatures == nullptr) continue;
        for (const ProcRecord& record : *signatures) {
            if (record.convention != convention::kDeclaredScript) continue;
            const char* kind = record.resultType == kNoResult ? "Subprogram" : "Function";
            parser.diagnostics.report(Error::DeclaredNeverDefined, kind, symbol.name());
        }
    }
}

}  // namespace kx::compiler
