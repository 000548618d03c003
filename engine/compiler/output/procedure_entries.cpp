// Turns procedure records into the module's prototypes, external declarations and call targets.
#include "engine/compiler/output/procedure_entries.h"

#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/output/type_descriptors.h"
#include "engine/core/symbols/symbol_classes.h"

namespace kx::compiler {
namespace {

// Turns a procedure's record into entries of the module image and returns the index by which code
// or a type descriptor then refers to it. A finished procedure is stored with its code, one from
// another script becomes an external declaration, and a host or library routine is first routed by
// its kind and then entered as a call target. Argument types pass through StoredType on the way,
// so entering a routine can also add type descriptors. The record is the shared state:
// `runtimeSlot` and `binding` are kUnbound until an entry exists, and later calls return the index
// kept there.
constexpr std::string_view kDefaultMemberName = "<defaultMember>";

std::vector<TypeHandle> StoredTypes(moxParser& parser, std::span<const TypeHandle> types) {
    std::vector<TypeHandle> stored;
    stored.reserve(types.size());
    for (TypeHandle type : types) stored.push_back(StoredType(parser, type));
    return stored;
}

/// The types of the record, without its first `skipped` arguments.
ProcPrototype PrototypeOf(moxParser& parser, const ProcRecord& record, size_t skipped = 0) {
    // Braced initializers run left to right, so a result type that needs a descriptor gets it
    // before the argument types do. `skipped` must not exceed the number of arguments, or subspan
    // is undefined.
    return {StoredType(parser, record.resultType),
            StoredTypes(parser, std::span{record.argumentTypes}.subspan(skipped))};
}

uint16_t BindExternalReference(moxParser& parser, std::string_view name, ProcRecord& record) {
    // `binding` remembers the place in the external reference list, while `runtimeSlot` remembers
    // the call target, so the two are tested and set separately.
    if (record.binding != kUnbound) return static_cast<uint16_t>(record.binding);
    ProcPrototype types = PrototypeOf(parser, record);
    const uint16_t index = parser.image.AddExternalReference({.name = std::string{name},
                                                              .classNumber = record.ownerType.number,
                                                              .convention = record.convention,
                                                              .flags = record.flags,
                                                              .invokeKind = record.invokeKind,
                                                              .routineKind = static_cast<uint16_t>(record.routineKind),
                                                              .resultType = types.resultType,
                                                              .ownerType = record.ownerType,
                                                              .argumentTypes = std::move(types.parameterTypes)});
    record.binding = static_cast<int16_t>(index);
    return index;
}

/// How the engine will find the routine.
struct Route {
    CallTargetEntry::Kind kind;
    // Its meaning depends on `kind`: the routine's own number for Method and Builtin, a place in
    // the external reference list for Reference, an offset in the constant data for Dispatch, and
    // an import index for Import.
    uint16_t index;
};

Route RouteTo(moxParser& parser, std::string_view name, ProcRecord& record) {
    using Kind = CallTargetEntry::Kind;
    switch (record.routineKind) {
        case RoutineKind::TableSlot:
        case RoutineKind::AlternateTableSlot: return {Kind::Method, record.routineNumber};
        case RoutineKind::Address:
        case RoutineKind::AlternateAddress: return {Kind::Reference, BindExternalReference(parser, name, record)};
        case RoutineKind::Builtin: return {Kind::Builtin, record.routineNumber};
        case RoutineKind::Dispatch: {
            // A dispatched call has no prototype entry, so its stored argument types go into the
            // constant data as a plain array in argument order. Three arguments take 3 *
            // sizeof(TypeHandle) bytes.
            const std::vector<TypeHandle> types = StoredTypes(parser, record.argumentTypes);
            return {Kind::Dispatch, parser.image.AllocConstantSpace(types.data(), types.size() * sizeof(TypeHandle))};
        }
        case RoutineKind::Library:
            // The import keeps the script-side name beside the library and entry names; a default
            // member has none, so a fixed text stands in for it.
            return {Kind::Import, parser.image.AddDllReference(record.libraryName, record.entryName,
                                                               static_cast<uint16_t>(record.ordinal),
                                                               name.empty() ? kDefaultMemberName : name)};
        default: parser.diagnostics.fatal(Error::Internal);
    }
}

}  // namespace

void StoreProcedure(moxParser& parser, const ProcRecord& record, uint16_t firstLine, uint16_t lastLine,
                    bool isPrivate) {
    // The record's types and the parameter names are joined here by position. The code is taken
    // from the parser's buffer, so this must run while that buffer still holds this procedure,
    // with `runtimeSlot` already assigned.
    ProcPrototype prototype = PrototypeOf(parser, record);
    const NameList& names = record.parameterNames;
    for (size_t i = 0; i < names.count(); ++i) prototype.parameterNames.emplace_back(names.at(i));
    parser.image.StoreProcedureCode(static_cast<uint16_t>(record.runtimeSlot), std::move(prototype), firstLine,
                                    lastLine, parser.code.bytes(), isPrivate, parser.code.mayNameClass());
}

uint16_t AddExternalDeclaration(moxParser& parser, ProcRecord& record) {
    if (record.runtimeSlot != kUnbound) return static_cast<uint16_t>(record.runtimeSlot);
    // A method of an object module has its object as "Me", not as a parameter.
    const bool isMethod = record.convention == convention::kExternalScript && record.has(proc_flag::kClassMember);
    // For a method the first argument type is the object itself and is dropped: types (object,
    // Integer, String) are declared as (Integer, String). Such a record must therefore have at
    // least one argument type.
    const ProcPrototype prototype = PrototypeOf(parser, record, isMethod ? 1 : 0);
    const uint16_t index = parser.image.AddExternalFunction(record.libraryName, record.entryName, prototype);
    record.runtimeSlot = static_cast<int16_t>(index);
    return index;
}

uint16_t AddDllFunctionReference(moxParser& parser, std::string_view name, ProcRecord& record) {
    if (record.runtimeSlot != kUnbound) return static_cast<uint16_t>(record.runtimeSlot);
    // Routing comes before the target is built because it may itself add a reference, an import or
    // constant data, whose index the target then holds.
    const Route route = RouteTo(parser, name, record);
    CallTargetEntry target{.result = record.resultType.word,
                           .index = route.index,
                           .convention = record.convention,
                           .invokeKind = record.invokeKind,
                           .flags = static_cast<uint8_t>(route.kind),
                           .ownerType = StoredType(parser, record.ownerType)};
    if (route.kind == CallTargetEntry::Kind::Dispatch) target.routineValue = static_cast<uint32_t>(record.routineValue);
    if (record.resultType.isObject()) {
        // For an object result the field holds the class number instead of the type word, and
        // kObjectResult tells the two apart. Going through StoredType also marks the class as
        // used.
        target.result = StoredType(parser, record.resultType).number;
        target.flags |= CallTargetEntry::kObjectResult;
    }
    if (record.has(proc_flag::kHiddenObject)) target.flags |= CallTargetEntry::kObjectFirst;
    if (record.has(proc_flag::kHasResultParameter)) target.flags |= CallTargetEntry::kResultParameter;

    const uint16_t index = parser.image.AddCallTarget(target);
    record.runtimeSlot = static_cast<int16_t>(index);
    return index;
}

uint16_t AdtEntryPoint(moxParser& parser, moxAdtProcSymbol& type, int slot) {
    ProcRecord& routine = *type.routines.at(static_cast<size_t>(slot));
    // A routine without an entry name gets one made from its slot and type: slot 2 of a type named
    // Shape becomes "_2Shape".
    const std::string name = routine.entryName.empty() ? '_' + std::to_string(slot) + type.name() : routine.entryName;
    return AddDllFunctionReference(parser, name, routine);
}

uint16_t AdtImportIndex(moxParser& parser, moxAdtProcSymbol& type, int slot) {
    const uint16_t target = AdtEntryPoint(parser, type, slot);
    // Gives the index inside the call target, not the target's own index. For a library routine
    // this is what AddDllReference returned.
    return parser.image.contents().callTargets[target].index;
}

}  // namespace kx::compiler
