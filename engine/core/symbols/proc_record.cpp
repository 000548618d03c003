// Building signature records, and what happens to a chain of them between compiles and on unregistration.
#include "engine/core/symbols/proc_record.h"

#include "engine/core/instance/instance.h"
#include "platform/text/utf8.h"

namespace kx {
namespace {

constexpr TypeHandle kHiddenObjectType = TypeHandle{TypeCode::Any}.with(TypeHandle::kByValue);

// A foreign routine may put an object of any class into a variable that it gets by reference.
TypeHandle AsForeignParameter(TypeHandle type) {
    if (!type.isClassObject() || type.isByValue() || type.isArray()) return type;
    return TypeHandle{TypeCode::GenericObject, type.number}.with(type.word & ~TypeHandle::kCodeMask);
}

/// A script's procedure is named in the code page, where an alias or a host may give it in UTF-8; a library's entry
/// is named as the library exports it. Out of line, so that the records of a script's own procedures pay nothing.
[[gnu::noinline]] void SpellInCodePage(std::string& entryName) {
    if (!platform::IsAscii(entryName)) entryName = platform::NameInCodePage(entryName);
}

void SetTarget(ProcRecord& record, const ProcSpec& spec) {
    switch (spec.routineKind) {
        case RoutineKind::TableSlot:
        case RoutineKind::AlternateTableSlot:
        case RoutineKind::Builtin: record.routineNumber = spec.routineNumber; break;
        case RoutineKind::Address:
        case RoutineKind::AlternateAddress: record.routineAddress = spec.routineAddress; break;
        case RoutineKind::Dispatch: record.routineValue = spec.routineValue; break;
        case RoutineKind::Script:
        case RoutineKind::Library:
            if (spec.libraryName.empty()) break;
            record.libraryName = spec.libraryName;
            record.entryName = spec.entryName;
            if (spec.routineKind == RoutineKind::Script) SpellInCodePage(record.entryName);
            if (spec.entryName.empty()) record.ordinal = spec.ordinal;
            break;
        case RoutineKind::Reserved: break;
    }
}

}  // namespace

std::shared_ptr<ProcRecord> BuildProcRecord(const Instance& owner, ProcSpec spec) {
    auto record = std::make_shared<ProcRecord>();
    record->resultType = spec.resultType;
    record->parameterNames = std::move(spec.parameterNames);
    record->ownerType = spec.ownerType;
    record->convention = spec.convention;
    record->flags = spec.flags;
    record->invokeKind = spec.invokeKind;
    record->routineKind = spec.routineKind;
    SetTarget(*record, spec);

    if (spec.resultType.is(TypeCode::Adt) && owner.has(MOX_INSTANCE_NEW_DATA_VALUES)) {
        record->flags |= proc_flag::kReturnsNewValue;
    }

    record->argumentTypes.reserve(spec.argumentTypes.size() + spec.hiddenObject);
    if (spec.hiddenObject) {
        record->flags |= proc_flag::kHiddenObject;
        record->argumentTypes.push_back(kHiddenObjectType);
    }
    const bool foreign = spec.routineKind != RoutineKind::Builtin && spec.routineKind != RoutineKind::Script &&
                         !convention::IsInternal(spec.convention);
    for (TypeHandle type : spec.argumentTypes)
        record->argumentTypes.push_back(foreign ? AsForeignParameter(type) : type);
    return record;
}

void ProcChain::unbind() {
    for (ProcRecord& record : *this) {
        record.runtimeSlot = kUnbound;
        record.binding = kUnbound;
    }
    std::erase_if(records_, [](const auto& record) { return record->has(proc_flag::kTemporary); });
}

void ProcChain::revoke() {
    for (ProcRecord& record : *this) record.revoked = !record.isBuiltin();
}

void ProcChain::dropRevoked() {
    std::erase_if(records_, [](const auto& record) { return record->revoked; });
}

}  // namespace kx
