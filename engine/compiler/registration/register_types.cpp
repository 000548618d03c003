// The exports that register record types, application dialogs and data types.
// They share the layout of members with the script's declarations but not the compile, so a callback may call them.
#include <kx/registration.h>

#include <cstring>
#include <memory>
#include <utility>

#include "engine/compiler/codegen/record_types.h"
#include "engine/compiler/registration/host_input.h"
#include "engine/compiler/registration/host_signatures.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/error_texts.h"
#include "engine/core/instance/instance.h"
#include "engine/core/symbols/name_resolution.h"
#include "engine/core/symbols/symbol_classes.h"
#include "platform/text/utf8.h"

static_assert(sizeof(MOX_TYPEFIELD) == 47);

namespace kx::compiler {
namespace {

constexpr uint16_t kDefaultRecordSize = 4095;
constexpr uint16_t kDataTypeSize = 4;

std::string_view NewTypeName(Instance& instance, std::string_view name) {
    Require(FindTypeSymbol(instance, CheckedName(name), Resolvers::Skip) == nullptr, Error::TypeRedefined);
    return name;
}

TypeHandle InsertType(std::unique_ptr<moxProcSymbol> type) {
    moxSymbolTable& table = type->owner().names.typesFor(type->isPermanent());
    return table.insert(std::move(type)).type;
}

TypeHandle RegisterRecordType(Instance& instance, const char* name, std::span<const MOX_TYPEFIELD> fields,
                              uint16_t size, uint16_t flags) {
    const bool permanent = BeginRegistration(instance);
    const platform::CodePageName spelt{HostText(name)};
    auto record = CreateRecordType(instance, permanent, NewTypeName(instance, spelt));
    record->flags |= type_symbol_flag::kRegistered;
    record->size = (flags & MOX_RECORD_SIZE) != 0 ? size : kDefaultRecordSize;

    int offset = 0;
    // Fields at the host's offsets may not overlap: a copy of the record would copy a text or an object twice.
    std::vector<bool> taken;
    for (const MOX_TYPEFIELD& field : fields) {
        if ((flags & MOX_RECORD_OFFSETS) != 0) offset = field.offset;
        const int start = offset;
        const platform::CodePageName fieldSpelt{{field.name, strnlen(field.name, sizeof field.name)}};
        const std::string_view fieldName = CheckedName(fieldSpelt);
        RefuseOn(PlaceMember(*record, fieldName, HostStorageType(instance, field.type, permanent), offset));
        Require(offset <= record->size, Error::StorageTooLarge);
        if (taken.size() < static_cast<size_t>(offset)) taken.resize(static_cast<size_t>(offset));
        for (int at = start; at < offset; ++at) {
            Require(!taken[static_cast<size_t>(at)], Error::StorageTooLarge);
            taken[static_cast<size_t>(at)] = true;
        }
    }
    return InsertType(std::move(record));
}

void RegisterDialog(Instance& instance, const char* name, std::span<const MOX_DIALOGFIELD> fields, int16_t value) {
    BeginRegistration(instance);
    const platform::CodePageName spelt{HostText(name)};
    auto dialog = std::make_unique<moxAppDialogSymbol>(instance, /*permanent=*/true, NewTypeName(instance, spelt));
    dialog->type = {TypeCode::AppDialog, dialog->number()};
    dialog->scope = SymbolScope::Module;
    dialog->dialogValue = value;

    int offset = 0;
    for (const MOX_DIALOGFIELD& field : fields) {
        const TypeHandle type = HostStorageType(instance, field.type, /*permanent=*/true);
        RefuseOn(PlaceMember(*dialog, CheckedName(platform::CodePageName{HostText(field.name)}), type, offset));
    }
    dialog->size = static_cast<uint16_t>(offset);
    InsertType(std::move(dialog));
}

std::shared_ptr<ProcRecord> ServiceRoutine(const Instance& instance, const char* library, const char* entry,
                                           TypeHandle result, std::initializer_list<TypeHandle> arguments) {
    const auto ordinal = reinterpret_cast<uintptr_t>(entry);
    const bool isOrdinal = ordinal <= UINT16_MAX;
    return BuildProcRecord(instance, {.convention = convention::kLibrary,
                                      .flags = proc_flag::kDataTypeRoutine,
                                      .resultType = result,
                                      .routineKind = RoutineKind::Library,
                                      .argumentTypes = {arguments.begin(), arguments.size()},
                                      .libraryName = HostLibraryName(library),
                                      .entryName = isOrdinal ? "" : entry,
                                      .ordinal = static_cast<int16_t>(isOrdinal ? ordinal : -1)});
}

void AddServiceRoutines(moxAdtProcSymbol& type, const MOX_ADTROUTINES& routines) {
    constexpr TypeHandle kValue = TypeHandle{TypeCode::AdtValue}.with(TypeHandle::kByValue);
    constexpr TypeHandle kInteger = TypeHandle{TypeCode::Integer}.with(TypeHandle::kByValue);
    constexpr TypeHandle kLong = TypeHandle{TypeCode::Long}.with(TypeHandle::kByValue);
    const Instance& instance = type.owner();
    const char* library = routines.library;
    type.routines = {
        ServiceRoutine(instance, library, routines.lifetime, TypeCode::Integer, {kInteger, kValue, kLong}),
        ServiceRoutine(instance, library, routines.readMember, TypeCode::NoValue, {kValue, kInteger, kLong}),
        ServiceRoutine(instance, library, routines.writeMember, TypeCode::NoValue, {kValue, kInteger, kLong}),
        ServiceRoutine(instance, library, routines.assign, TypeCode::NoValue, {kValue, kValue}),
    };
}

void AddDataMember(moxAdtProcSymbol& type, const MOX_ADTMEMBER& given) {
    Instance& instance = type.owner();
    const platform::CodePageName spelt{HostText(given.name)};
    const std::string_view name = CheckedName(spelt);
    if (type.FindMember(name) != nullptr)
        RefuseOn(FormatInstanceError(instance, Error::MemberRedefined, {name}, platform::kNameEncoding));
    auto member = std::make_unique<moxAdtTypeSymbol>(instance, type.isPermanent(), name);
    member->kind = SymbolKind::RecordField;
    member->isDataMember = true;
    member->type = HostStorageType(instance, WithOwnDataType(given.type, type.type), type.isPermanent());
    member->offset = static_cast<uint16_t>(given.number);
    type.AddMember(std::move(member));
}

void AddMethod(moxAdtProcSymbol& type, const MOX_ADTMETHOD& given, const char* library) {
    const platform::CodePageName specification{HostText(given.specification)};
    const HostRoutine routine{given.flags, specification, given.count, given.types, library, given.ordinal};
    NamedSignature signature = BuildHostSignature(type.owner(), routine, type.isPermanent(), type.type);
    moxSymbol* member = type.FindMember(signature.name);
    if (member == nullptr) {
        member = &type.AddMember(std::make_unique<moxAdtTypeSymbol>(type.owner(), type.isPermanent(), signature.name));
    }
    member->procChain()->add(std::move(signature.record));
}

TypeHandle RegisterDataType(Instance& instance, const char* name, int32_t applicationValue,
                            std::span<const MOX_ADTMEMBER> members, std::span<const MOX_ADTMETHOD> methods,
                            const MOX_ADTROUTINES& routines) {
    const bool permanent = BeginRegistration(instance);
    const platform::CodePageName spelt{HostText(name)};
    Require(FindDeclared(instance.names.typesFor(permanent), CheckedName(spelt)) == nullptr, Error::TypeRedefined);
    auto type = std::make_unique<moxAdtProcSymbol>(instance, permanent, spelt);
    type->type = {TypeCode::Adt, type->number()};
    type->size = kDataTypeSize;
    type->applicationValue = applicationValue;

    AddServiceRoutines(*type, routines);
    for (const MOX_ADTMEMBER& member : members) AddDataMember(*type, member);
    for (const MOX_ADTMETHOD& method : methods) AddMethod(*type, method, routines.library);
    return InsertType(std::move(type));
}

}  // namespace
}  // namespace kx::compiler

using namespace kx;
using namespace kx::compiler;

MOXTYPE kx::host::entries::MOXREGISTERTYPE(HMOX instance, const char* name, int16_t count,
                                           const MOX_TYPEFIELD* fields) {
    return ::MOXREGISTERTYPEEX(instance, name, count, fields, 0, 0, 0);
}

MOXTYPE kx::host::entries::MOXREGISTERTYPEEX(HMOX instance, const char* name, int16_t count,
                                             const MOX_TYPEFIELD* fields, uint16_t size, uint16_t /*reserved*/,
                                             uint16_t flags) {
    return ExportTypeOnInstance(instance, [&](Instance& owner) {
        return RegisterRecordType(owner, name, HostTable(fields, count), size, flags);
    });
}

MOXTYPE kx::host::entries::MOXREGISTERADT(HMOX instance, const char* name, int32_t applicationValue,
                                          int16_t memberCount, const MOX_ADTMEMBER* members, int16_t methodCount,
                                          const MOX_ADTMETHOD* methods, uint16_t /*reserved*/,
                                          const MOX_ADTROUTINES* routines) {
    return ExportTypeOnInstance(instance, [&](Instance& owner) {
        Require(routines != nullptr, Error::InvalidProcedureCall);
        return RegisterDataType(owner, name, applicationValue, HostTable(members, memberCount),
                                HostTable(methods, methodCount), *routines);
    });
}

MOXSTATUS kx::host::entries::MOXREGISTERAPPDIALOGBOX(HMOX instance, const char* name, int16_t count,
                                                     const MOX_DIALOGFIELD* fields, int16_t dialogValue) {
    return ExportOnInstance(
        instance, [&](Instance& owner) { RegisterDialog(owner, name, HostTable(fields, count), dialogValue); });
}
