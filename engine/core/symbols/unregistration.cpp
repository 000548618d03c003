// Taking registered names away. Removing a type is cheap; what depended on it goes in one later clean-up,
// so that a host can remove many types and pay for one walk over the tables.
#include <kx/classes.h>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/error_texts.h"
#include "engine/core/instance/instance.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/symbols/name_resolution.h"
#include "platform/text/utf8.h"

using namespace kx;

namespace {

MOXSTATUS UnregisterName(HMOX handle, moxSymbolTable NameTables::*tableOf, const char* name, Error whenUnknown) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (instance.compile) return Error::CompileInProgress;
        moxSymbolTable& table = instance.names.*tableOf;
        moxSymbol* symbol = name ? FindDeclared(table, platform::CodePageName{name}) : nullptr;
        if (!symbol) return whenUnknown;
        symbol->Unregister(table);
        return Error::None;
    });
}

DroppedSymbols DropOrphansAndDependents(NameTables& names) {
    DroppedSymbols dropped;
    if (names.orphans.empty()) return dropped;
    // A type that goes may have been needed by one that was looked at before it.
    while (SymbolTableDropOrphanDependents(names.registeredTypes, dropped)) {
    }
    SymbolTableDropOrphanDependents(names.registeredProcedures, dropped);
    names.orphans.clear();
    return dropped;
}

}  // namespace

MOXSTATUS kx::host::entries::MOXUNREGISTERVARFUNC(HMOX instance, const char* name) {
    return UnregisterName(instance, &NameTables::registeredProcedures, name, Error::UnknownGlobal);
}

MOXSTATUS kx::host::entries::MOXUNREGISTERTYPE(HMOX instance, const char* name) {
    return UnregisterName(instance, &NameTables::registeredTypes, name, Error::InvalidType);
}

MOXSTATUS kx::host::entries::MOXUNREGISTERMETHOD(HMOX handle, uint16_t typeWord, uint16_t classNumber,
                                                 const char* name) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (instance.compile) return Error::CompileInProgress;
        moxClassSymbol* symbol = ClassOfType(instance, {typeWord, classNumber});
        if (!symbol) return Error::NonClassType;
        moxSymbol* member = symbol->FindMember(platform::CodePageName{name ? name : ""});
        if (!member) {
            FormatInstanceError(instance, Error::NotAMember, {name, symbol->name()}, platform::ScriptEncoding::Utf8);
            return Error::NotAMember;
        }
        symbol->RemoveMember(*member);
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXUNREGISTERCLEAN(HMOX handle, MOXUNREGISTERPROC callback) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (instance.compile) return Error::CompileInProgress;
        for (const DroppedSymbol& symbol : DropOrphansAndDependents(instance.names)) {
            const char* member = symbol.member ? symbol.member->c_str() : nullptr;
            if (callback) callback(handle, symbol.isType, symbol.name.c_str(), member);
        }
        return Error::None;
    });
}
