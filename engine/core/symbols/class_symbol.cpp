// A class's members, found at once or through the host's callback, and the binding of its special members.
#include "engine/core/symbols/class_symbol.h"

#include <utility>

#include "engine/core/instance/instance.h"
#include "engine/core/symbols/library_table.h"
#include "platform/text/code_page.h"

namespace kx {
namespace {

constexpr std::array<std::string_view, kSpecialMemberCount> kSpecialMemberNames{
    "_new", "_addRef", "_decRef", "_getInstanceData", "_putInstanceData", "_dynamicInvoke", "_typeOf", "_cvtype"};

// Answers of the member callback.
constexpr int16_t kNoSuchMember = 0;
constexpr int16_t kMemberRegistered = 1;

constexpr size_t IndexOf(SpecialMember member) {
    return static_cast<size_t>(member);
}

MOXPROC TableEntry(const void* object, uint16_t slot) {
    return object ? (*static_cast<const MOXPROC* const*>(object))[slot] : nullptr;
}

}  // namespace

std::optional<SpecialMember> SpecialMemberCode(std::string_view name) {
    for (size_t code = 0; code < kSpecialMemberCount; ++code) {
        if (platform::EqualsIgnoringCase(name, kSpecialMemberNames[code])) return static_cast<SpecialMember>(code);
    }
    return std::nullopt;
}

moxClassSymbol::moxClassSymbol(Instance& owner, bool permanent, std::string_view name)
    : moxProcSymbol(owner, permanent, name) {
    type = {TypeCode::ClassObject, number()};
    scope = SymbolScope::Global;
}

moxClassSymbol::~moxClassSymbol() {
    for (BoundRoutine& bound : boundRoutines_) releaseBoundRoutine(bound);
}

void moxClassSymbol::MarkReferenced() {
    if (referenced_ || !owner().compile) return;
    owner().compile->AddReferencedSymbol(*this);
    referenced_ = true;
}

void moxClassSymbol::Unbind() {
    moxProcSymbol::Unbind();
    for (moxSymbol& member : members_) {
        if (member.procChain()->empty()) RemoveMember(member);
    }
    referenced_ = false;
}

bool moxClassSymbol::DropIfOrphanDependent(DroppedSymbols& dropped) {
    for (const moxClassSymbol* ancestor = base; ancestor; ancestor = ancestor->base) {
        if (ancestor->scope != SymbolScope::Orphan) continue;
        dropped.push_back({true, name(), std::nullopt});
        Unregister(owner().names.registeredTypes);
        return true;
    }
    for (moxSymbol& member : members_) {
        if (!UsesOrphanType(owner(), *member.procChain())) continue;
        dropped.push_back({false, name(), member.name().empty() ? std::nullopt : std::optional{member.name()}});
        RemoveMember(member);
    }
    return false;
}

moxSymbol* moxClassSymbol::FindMemberHashed(std::string_view name, uint16_t hash) {
    moxMethodSymbol* method = findOwnHashed(name, hash);
    if (!method && memberCallback) {
        Instance& instance = owner();
        const std::string terminated{name};
        const int16_t answer = memberCallback(type.bits(), applicationValue,
                                              name.empty() ? nullptr : terminated.c_str(), instance.context.handle());
        instance.context.raisePendingError();
        method = findOwnHashed(name, hash);
        // A method without signatures remembers the miss, until the end of the compile deletes it.
        if (!method && answer == kNoSuchMember && instance.compile) {
            AddMember(std::make_unique<moxMethodSymbol>(instance, false, name));
        }
        if (answer != kMemberRegistered) return nullptr;
    }
    return method && !method->signatures.empty() ? method : nullptr;
}

moxMethodSymbol* moxClassSymbol::FindOwnMember(std::string_view name) const {
    return findOwnHashed(name, SymbolNameHash(name));
}

moxMethodSymbol* moxClassSymbol::findOwnHashed(std::string_view name, uint16_t hash) const {
    return name.empty() ? defaultMember_ : static_cast<moxMethodSymbol*>(members_.findHashed(name, hash));
}

moxSymbol& moxClassSymbol::AddMember(std::unique_ptr<moxSymbol> member) {
    auto& method = static_cast<moxMethodSymbol&>(members_.insert(std::move(member)));
    if (method.name().empty()) defaultMember_ = &method;
    if (const auto special = SpecialMemberCode(method.name())) specialMembers_[IndexOf(*special)] = &method;
    return method;
}

void moxClassSymbol::RemoveMember(moxSymbol& member) {
    if (&member == defaultMember_) defaultMember_ = nullptr;
    if (const auto special = SpecialMemberCode(member.name())) {
        specialMembers_[IndexOf(*special)] = nullptr;
        releaseBoundRoutine(boundRoutines_[IndexOf(*special)]);
    }
    moxProcSymbol::RemoveMember(member);
}

const ProcRecord* moxClassSymbol::ownSpecialMember(SpecialMember member) const {
    const moxMethodSymbol* method = specialMembers_[IndexOf(member)];
    return method ? method->signatures.newest() : nullptr;
}

const ProcRecord* moxClassSymbol::specialMember(SpecialMember member) const {
    const ProcRecord* record = ownSpecialMember(member);
    return record || !base ? record : base->specialMember(member);
}

MOXPROC moxClassSymbol::specialRoutine(SpecialMember member, const void* object) {
    const ProcRecord* record = ownSpecialMember(member);
    if (!record) return base ? base->specialRoutine(member, object) : nullptr;
    switch (record->routineKind) {
        case RoutineKind::TableSlot: return TableEntry(object, record->routineNumber);
        case RoutineKind::Address: return record->routineAddress;
        case RoutineKind::Library: return bindRoutine(member, *record);
        default: return nullptr;
    }
}

MOXPROC moxClassSymbol::bindRoutine(SpecialMember member, const ProcRecord& record) {
    BoundRoutine& bound = boundRoutines_[IndexOf(member)];
    if (bound.record.get() == &record) return bound.routine;

    const MOXPROC routine = GetDllRoutine(owner(), record.libraryName, record.entryName, record.ordinal);
    releaseBoundRoutine(bound);
    if (routine) bound = {record.shared_from_this(), routine};
    return routine;
}

void moxClassSymbol::releaseBoundRoutine(BoundRoutine& bound) {
    const BoundRoutine released = std::exchange(bound, {});
    if (released.record) ReleaseDllRoutine(owner(), released.record->libraryName);
}

void moxClassSymbol::addUse() {
    if (useCount_++ == 0 && base) base->addUse();
}

void moxClassSymbol::releaseUse() {
    if (useCount_ == 0 || --useCount_ > 0) return;
    for (BoundRoutine& bound : boundRoutines_) releaseBoundRoutine(bound);
    if (base) base->releaseUse();
}

}  // namespace kx
