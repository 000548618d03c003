// Linking. A file names what it needs, since numbers and addresses differ from one instance to the next.
#include "engine/core/modules/linker.h"

#include <algorithm>

#include "engine/core/instance/error_texts.h"
#include "engine/core/instance/globals.h"
#include "engine/core/instance/instance.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/symbols/name_resolution.h"
#include "engine/core/values/traversal.h"
#include "platform/text/code_page.h"

namespace kx {
namespace {

void Check(Error status) {
    if (Failed(status)) throw RaisedError{status};
}

void LoadLibraries(Instance& instance, ModuleRecord& module) {
    module.libraryHandles.reserve(module.libraries.size());
    for (const std::string& name : module.libraries) {
        const HMOXLIBRARY library = LoadLibraryHook(instance, name, module.encoding);
        if (library == 0) Check(FormatInstanceError(instance, Error::DllLoadFailed, {name}, module.encoding));
        module.libraryHandles.push_back(library);
    }
}

void ResolveImports(Instance& instance, ModuleRecord& module) {
    for (const DllImportEntry& import : module.imports) {
        const bool byOrdinal = import.entryName.empty();
        const MOXPROC routine = GetProcHook(instance, module.libraryHandles[import.library],
                                            byOrdinal ? MOX_ORDINAL(import.ordinal) : import.entryName.c_str());
        if (routine == nullptr) {
            const std::string shown = byOrdinal ? '@' + std::to_string(import.ordinal) : import.entryName;
            Check(FormatInstanceError(instance, Error::DllEntryNotFound, {shown, module.libraries[import.library]},
                                      module.encoding));
        }
        module.importAddresses.push_back(reinterpret_cast<void*>(routine));
    }
}

void AnnounceToExtensionTypes(const ModuleRecord& module) {
    for (const TypeDescriptor& type : module.types) {
        if (type.kind != TypeDescriptor::Kind::Extension) continue;
        void* routine = module.importAddresses[type.entryPoints[moxAdtProcSymbol::kLifetime]];
        if (CallDataTypeRoutine(routine, MOX_ADT_LOAD, nullptr, type.hostValue) != 0)
            Check(Error::ExtensionTypeRefused);
    }
}

/// The instance's number of the class, if that accepts the version that the module was compiled against.
uint16_t AcceptedClass(Instance& instance, const ModuleRecord& module, const ClassReference& reference) {
    const moxProcSymbol* type = FindTypeSymbol(instance, reference.name);
    const moxClassSymbol* found = type != nullptr ? type->as<moxClassSymbol>() : nullptr;
    if (found == nullptr) throw RaisedError{Error::ClassNotFound};
    const uint16_t number = found->number();
    if (found->loadCheck == nullptr) return number;

    const ModuleTable::Announcement announcement{instance.state<ModuleTable>(), module.handle};
    ResetContextError(instance.context);
    const int16_t accepted = found->loadCheck(found->name().c_str(), found->applicationValue, found->type.bits(),
                                              static_cast<int32_t>(reference.version), instance.context.handle());
    Check(TakeContextError(instance.context));
    if (accepted == 0) Check(Error::IncompatibleClassVersion);
    return number;
}

void MapClasses(Instance& instance, ModuleRecord& module) {
    std::vector<uint16_t> map(1);
    for (const ClassReference& reference : module.classReferences) {
        if (reference.number >= map.size()) map.resize(reference.number + 1u);
        map[reference.number] = AcceptedClass(instance, module, reference);
    }
    module.classMap = std::move(map);
    for (uint16_t number : module.classMap) {
        if (number != 0) ClassUseAdd(instance, number);
    }
    module.classNumber = module.mapClass(module.fileClassNumber);
}

/// Whether a type of the instance is the one that the module stored.
bool TypesMatch(const Instance& instance, const ModuleRecord& module, TypeHandle actual, TypeHandle stored) {
    const moxProcSymbol* named =
        actual.isUserType() && !actual.isObject() ? SymbolByNumber(instance, actual.number) : nullptr;
    if (named == nullptr) return actual == module.mapType(stored);
    // Records and data types are not in the class list; the module has their names in its descriptors.
    return actual.word == stored.word && stored.number < module.types.size() &&
           platform::EqualsIgnoringCase(named->name(), module.types[stored.number].name);
}

bool SignaturesMatch(const Instance& instance, const ModuleRecord& module, const ProcRecord& actual,
                     const ExternalReference& stored) {
    const auto typesMatch = [&](TypeHandle a, TypeHandle b) { return TypesMatch(instance, module, a, b); };
    return actual.convention == stored.convention && actual.flags == stored.flags &&
           actual.invokeKind == stored.invokeKind && static_cast<uint16_t>(actual.routineKind) == stored.routineKind &&
           typesMatch(actual.resultType, stored.resultType) &&
           std::equal(actual.argumentTypes.begin(), actual.argumentTypes.end(), stored.argumentTypes.begin(),
                      stored.argumentTypes.end(), typesMatch);
}

moxSymbol* FindRoutineSymbol(Instance& instance, const ModuleRecord& module, const ExternalReference& reference) {
    if (reference.classNumber == 0) return FindProcSymbol(instance, reference.name);
    moxClassSymbol* owner = ClassByNumber(instance, module.mapClass(reference.classNumber));
    return owner != nullptr ? owner->FindMember(reference.name) : nullptr;
}

std::shared_ptr<ProcRecord> ResolveRoutine(Instance& instance, const ModuleRecord& module,
                                           const ExternalReference& reference) {
    moxSymbol* symbol = FindRoutineSymbol(instance, module, reference);
    if (const ProcChain* overloads = symbol != nullptr ? symbol->procChain() : nullptr) {
        for (ProcRecord& record : *overloads) {
            if (SignaturesMatch(instance, module, record, reference)) return record.shared_from_this();
        }
    }
    throw RaisedError{reference.classNumber != 0 ? Error::ClassProcedureNotFound : Error::HostProcedureMissing};
}

}  // namespace

void LinkModule(Instance& instance, ModuleRecord& module) {
    LoadLibraries(instance, module);
    ResolveImports(instance, module);
    AnnounceToExtensionTypes(module);
    MapClasses(instance, module);
    for (const ExternalReference& reference : module.externalReferences) {
        module.externalRoutines.push_back(ResolveRoutine(instance, module, reference));
    }
    // Last, because Globals stay once they are made.
    Check(BindModuleGlobals(instance, module));
}

void UnlinkModule(Instance& instance, ModuleRecord& module) {
    for (uint16_t number : std::exchange(module.classMap, {})) {
        if (number != 0) ClassUseRelease(instance, number);
    }
    for (HMOXLIBRARY library : std::exchange(module.libraryHandles, {})) FreeLibraryHook(instance, library);
}

}  // namespace kx
