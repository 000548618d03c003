// How each kind of symbol is unbound, unregistered and cleaned up.
// An unregistered type stays an orphan until the clean-up, so that whatever depends on it can still be recognised.
#include "engine/core/symbols/symbol_classes.h"

#include <algorithm>
#include <new>

#include "engine/core/instance/instance.h"

namespace kx {
namespace {

// Takes symbols out of an instance's tables in two stages. Unregistering a type moves it to the
// orphans and revokes its members' signatures, but keeps its number; the clean-up then asks the
// other symbols, through DropIfOrphanDependent, whether they name an orphan, and unregisters those
// that do. Variables and procedures leave their table directly, which can delete them, so their
// names are noted first.
void RevokeSignatures(moxSymbol& symbol) {
    if (ProcChain* signatures = symbol.procChain()) signatures->revoke();
}

}  // namespace

TypeHandle GetSymbolType(const moxSymbol* symbol) {
    return symbol ? symbol->type : TypeCode::Failure;
}

bool IsOrphanType(const Instance& instance, TypeHandle type) {
    // An orphan is still found here because its number is given up only in its destructor. A
    // number that finds no symbol does not count as an orphan.
    const moxSymbol* named = type.isUserType() ? instance.names.index.find(type.number) : nullptr;
    return named && named->scope == SymbolScope::Orphan;
}

bool UsesOrphanType(const Instance& instance, const ProcChain& signatures) {
    const auto isOrphan = [&](TypeHandle type) { return IsOrphanType(instance, type); };
    for (const ProcRecord& record : signatures) {
        if (isOrphan(record.resultType)) return true;
        if (std::any_of(record.argumentTypes.begin(), record.argumentTypes.end(), isOrphan)) return true;
    }
    return false;
}

moxVarSymbol::~moxVarSymbol() {
    NameTables& names = owner().names;
    if (names.defaultVariable != this) return;
    names.defaultVariable = nullptr;
    names.defaultClass = nullptr;
}

bool moxVarSymbol::DropIfOrphanDependent(DroppedSymbols& dropped) {
    if (IsOrphanType(owner(), type)) {
        dropped.push_back({false, name(), std::nullopt});
        Unregister(owner().names.registeredProcedures);
    }
    return false;
}

void moxVarSymbol::Unregister(moxSymbolTable& table) {
    table.remove(*this);
}

moxConstSymbol::~moxConstSymbol() {
    moxConstSymbol::ReleaseValue();
}

void moxConstSymbol::ReleaseValue() {
    _MOXVARIANTCLEAR(owner().context, value);
}

void moxExternProcSymbol::Unbind() {
    moxVarSymbol::Unbind();
    signatures_.unbind();
    // Has to come last: removal can delete this symbol. A loop over the table must therefore not
    // need the symbol after Unbind.
    if (hasNoSignatures()) owner().names.registeredProcedures.remove(*this);
}

bool moxExternProcSymbol::DropIfOrphanDependent(DroppedSymbols& dropped) {
    if (UsesOrphanType(owner(), signatures_)) {
        dropped.push_back({false, name(), std::nullopt});
        Unregister(owner().names.registeredProcedures);
    }
    return false;
}

void moxExternProcSymbol::Unregister(moxSymbolTable& table) {
    signatures_.revoke();
    signatures_.dropRevoked();
    // A builtin whose catalogue rows are still deferred keeps its symbol here, so revoking a
    // host's overload does not take the builtin's name away.
    if (hasNoSignatures()) table.remove(*this);
}

moxProcSymbol::moxProcSymbol(Instance& owner, bool permanent, std::string_view name)
    : moxSymbol(owner, permanent, name, SymbolKind::ProcedureLike), number_(owner.names.index.add(*this, permanent)) {
    // The number 0 means that none was left. Throwing from the constructor also keeps the
    // destructor from forgetting a number that was not given.
    if (number_ == 0) throw std::bad_alloc{};
}

moxProcSymbol::~moxProcSymbol() {
    owner().names.index.forget(number_, *this);
}

void moxProcSymbol::Unbind() {
    SymbolTableUnbindAll(members_);
    descriptorIndex = kUnbound;
}

bool moxProcSymbol::DropIfOrphanDependent(DroppedSymbols& dropped) {
    for (moxSymbol& member : members_) {
        if (!dependsOnOrphan(member)) continue;
        dropped.push_back({true, name(), member.name()});
        Unregister(owner().names.registeredTypes);
        // Tells the caller that there is a new orphan: if A has a field of the orphan B, A becomes
        // one too, and a record with a field of A now depends on an orphan in turn.
        return true;
    }
    return false;
}

bool moxProcSymbol::dependsOnOrphan(moxSymbol& member) const {
    return IsOrphanType(owner(), member.type);
}

void moxProcSymbol::Unregister(moxSymbolTable& table) {
    moxSymbolTable& orphans = owner().names.orphans;
    // Before leaving the table: a failure to insert would delete this symbol.
    orphans.reserve(1);
    orphans.insert(table.remove(*this));
    scope = SymbolScope::Orphan;
    for (moxSymbol& member : members_) RevokeSignatures(member);
}

moxSymbol* moxProcSymbol::FindMemberHashed(std::string_view name, uint16_t hash) {
    return members_.findHashed(name, hash);
}

moxSymbol& moxProcSymbol::AddMember(std::unique_ptr<moxSymbol> member) {
    return members_.insert(std::move(member));
}

void moxProcSymbol::RemoveMember(moxSymbol& member) {
    // Revoked first, since the removal deletes the member and its chain with it.
    RevokeSignatures(member);
    members_.remove(member);
}

void moxAdtProcSymbol::Unbind() {
    moxProcSymbol::Unbind();
    for (const auto& routine : routines) {
        // These routines are kept apart from the members, so the base class's Unbind does not
        // reach their slots.
        if (routine) routine->runtimeSlot = kUnbound;
    }
}

bool moxAdtProcSymbol::dependsOnOrphan(moxSymbol& member) const {
    const auto* typed = member.as<moxAdtTypeSymbol>();
    if (!typed) return moxProcSymbol::dependsOnOrphan(member);
    // The type is looked at only for a data member, as it means nothing otherwise; the signatures
    // are checked either way.
    return (typed->isDataMember && IsOrphanType(owner(), typed->type)) || UsesOrphanType(owner(), typed->signatures);
}

}  // namespace kx
