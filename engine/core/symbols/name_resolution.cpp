// Procedure names and type names are found the same way, each through its own three tables.
#include "engine/core/symbols/name_resolution.h"

#include <array>
#include <utility>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/symbols/class_registry.h"
#include "platform/text/utf8.h"

namespace kx {
namespace {

// The longest names that a resolver is shown.
constexpr size_t kMaxResolvedProcedureName = 47;
constexpr size_t kMaxResolvedTypeName = 255;

using SearchOrder = std::array<const moxSymbolTable*, 3>;

struct Lookup {
    moxSymbol* symbol = nullptr;
    bool knownMissing = false;
};

// A placeholder hides nothing: the name may have been registered in another table since it was made.
Lookup Search(const SearchOrder& tables, std::string_view name, uint16_t hash) {
    Lookup lookup;
    for (const moxSymbolTable* table : tables) {
        moxSymbol* symbol = table->findHashed(name, hash);
        if (!symbol) continue;
        if (symbol->kind != SymbolKind::Placeholder) return {symbol};
        lookup.knownMissing = true;
    }
    return lookup;
}

void RememberMissing(Instance& instance, std::string_view name, NameKind kind) {
    const bool permanent = kind == NameKind::Type && !instance.has(MOX_INSTANCE_LOCAL_RESOLVERS);
    // Outside a compile it would be left over for the next one.
    if (!permanent && !instance.compile) return;
    NameTables& names = instance.names;
    moxSymbolTable& table = kind == NameKind::Type ? names.typesFor(permanent) : names.moduleProcedures;
    table.insert(std::make_unique<moxSymbol>(instance, permanent, name, SymbolKind::Placeholder));
}

/// The name is in none of the tables, and no placeholder says that the resolvers do not know it either.
moxSymbol* AskResolvers(Instance& instance, const SearchOrder& tables, std::string_view name, uint16_t hash,
                        NameKind kind) {
    if (name.empty() || instance.callbacks.of(CallbackKind::ResolveName).empty()) return nullptr;

    const ResolverAnswer answer = CallNameResolvers(instance, name, kind);
    const Lookup again = Search(tables, name, hash);
    if (answer == ResolverAnswer::Unknown && !again.symbol) RememberMissing(instance, name, kind);
    return answer == ResolverAnswer::Found ? again.symbol : nullptr;
}

// Nearly every lookup ends in the first part, so the resolvers' part is a function of its own.
inline moxSymbol* Find(Instance& instance, const SearchOrder& tables, std::string_view name, NameKind kind,
                       Resolvers resolvers) {
    const uint16_t hash = SymbolNameHash(name);
    const Lookup lookup = Search(tables, name, hash);
    if (lookup.symbol || lookup.knownMissing || resolvers == Resolvers::Skip) return lookup.symbol;
    return AskResolvers(instance, tables, name, hash, kind);
}

/// Tells the compile in progress, if any, that what is registered meanwhile comes from a resolver.
class ResolverScope {
public:
    explicit ResolverScope(ActiveCompile* compile)
        : compile_(compile), wasInResolver_(compile && std::exchange(compile->inResolver, true)) {}
    ResolverScope(const ResolverScope&) = delete;
    ResolverScope& operator=(const ResolverScope&) = delete;
    ~ResolverScope() {
        if (compile_) compile_->inResolver = wasInResolver_;
    }

private:
    ActiveCompile* compile_;
    bool wasInResolver_;
};

void DeleteModuleSymbols(NameTables& names) {
    for (moxSymbolTable* table :
         {&names.labels, &names.localNames, &names.localTypes, &names.moduleProcedures, &names.moduleTypes}) {
        table->clear();
    }
}

}  // namespace

moxSymbol* FindProcSymbol(Instance& instance, std::string_view name, Resolvers resolvers) {
    const NameTables& names = instance.names;
    const SearchOrder tables{&names.localNames, &names.moduleProcedures, &names.registeredProcedures};
    return Find(instance, tables, name, NameKind::Procedure, resolvers);
}

moxProcSymbol* FindTypeSymbol(Instance& instance, std::string_view name, Resolvers resolvers) {
    const NameTables& names = instance.names;
    const SearchOrder tables{&names.localTypes, &names.moduleTypes, &names.registeredTypes};
    return static_cast<moxProcSymbol*>(Find(instance, tables, name, NameKind::Type, resolvers));
}

TypeHandle FindObjectType(Instance& instance, std::string_view name, bool allowHidden) {
    const TypeHandle type = GetSymbolType(FindTypeSymbol(instance, name));
    const bool refused = !allowHidden && type.isClassObject() && TestClassFlag(instance, type.number, MOX_CLASS_HIDDEN);
    return type.isUserType() && !refused ? type : TypeHandle{};
}

moxSymbol* FindDeclared(const moxSymbolTable& table, std::string_view name) {
    moxSymbol* symbol = table.find(name);
    return symbol && symbol->kind != SymbolKind::Placeholder ? symbol : nullptr;
}

moxSymbol* FindResolvedProc(const Instance& instance, std::string_view name) {
    return FindDeclared(instance.names.moduleProcedures, name);
}

moxSymbol* FindRegisteredProc(const Instance& instance, std::string_view name) {
    return FindDeclared(instance.names.registeredProcedures, name);
}

moxProcSymbol* SymbolByNumber(const Instance& instance, uint16_t number) {
    return instance.names.index.find(number);
}

bool NamesItsType(const Instance& instance, TypeHandle type) {
    if (!type.isUserType() || type.is(TypeCode::DialogHandle)) return true;
    if (type.isObject() && type.number == 0) return true;
    const TypeHandle named = GetSymbolType(SymbolByNumber(instance, type.number));
    return type.isObject() ? named.isObject() : named == type.base();
}

ResolverAnswer CallNameResolvers(Instance& instance, std::string_view name, NameKind kind) {
    const ResolverScope scope{instance.compile};
    const std::string shown{platform::WholeCharactersPrefix(
        name, kind == NameKind::Type ? kMaxResolvedTypeName : kMaxResolvedProcedureName, platform::kNameEncoding)};
    const std::vector<MOXPROC>& resolvers = instance.callbacks.of(CallbackKind::ResolveName);

    ResolverAnswer outcome = ResolverAnswer::Unknown;
    for (size_t index = 0; index < resolvers.size(); ++index) {
        const auto resolve = reinterpret_cast<MOXRESOLVERPROC>(resolvers[index]);
        const auto answer =
            static_cast<ResolverAnswer>(resolve(shown.c_str(), static_cast<int16_t>(kind), instance.context.handle()));
        instance.context.raisePendingError();
        if (answer == ResolverAnswer::Found) return answer;
        if (answer == ResolverAnswer::NotYet) outcome = answer;
    }
    return outcome;
}

bool BeginRegistration(Instance& instance) {
    const ActiveCompile* compile = instance.compile;
    if (compile) return compile->inResolver ? !instance.has(MOX_INSTANCE_LOCAL_RESOLVERS) : !compile->inInitCallback;
    // A clean-up can only fail for lack of memory.
    if (MOXUNREGISTERCLEAN(&instance, nullptr) != 0) throw std::bad_alloc{};
    return true;
}

void ClearModuleSymbols(Instance& instance) {
    NameTables& names = instance.names;
    for (moxSymbolTable* table : {&names.registeredProcedures, &names.registeredTypes}) {
        SymbolTableResetAll(*table);
        SymbolTableUnbindAll(*table);
    }
    DeleteModuleSymbols(names);
    names.index.releasePending();
}

void ReleaseSymbolValues(Instance& instance) {
    NameTables& names = instance.names;
    for (moxSymbolTable* table : {&names.localTypes, &names.localNames, &names.moduleTypes, &names.moduleProcedures,
                                  &names.registeredTypes, &names.registeredProcedures, &names.libraries}) {
        SymbolTableReleaseValues(*table);
    }
}

void NameTables::clear() {
    DeleteModuleSymbols(*this);
    for (moxSymbolTable* table : {&registeredProcedures, &registeredTypes, &orphans, &libraries}) table->clear();
}

}  // namespace kx

MOXSTATUS kx::host::entries::MOXLOCATETYPE(HMOX handle, const char* name, MOXTYPE* type) {
    constexpr MOXSTATUS kNotFound = 1;
    if (!handle || !name || !type) return kNotFound;
    return kx::ExportOnInstance(handle, [&](kx::Instance& instance) -> MOXSTATUS {
        const kx::moxSymbol* symbol = kx::FindTypeSymbol(instance, kx::platform::CodePageName{name});
        if (!symbol) return kNotFound;
        *type = symbol->type.bits();
        return 0;
    });
}
