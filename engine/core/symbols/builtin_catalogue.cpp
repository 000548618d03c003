/*
 * Enters every builtin name as a symbol of its own and leaves its signature records to be built
 * later from the compile-time rows in kEntries. LoadBuiltinCatalogue hands each symbol the first
 * row of its name. AddBuiltinSignatures takes such a row and follows kNameLinks through the later
 * rows of that name, turning each into a record. Ids serve as indexes into both kEntries and
 * kNameLinks, so the order of the rows matters to all of this.
 */
#include "engine/core/symbols/builtin_catalogue.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/core/instance/instance.h"
#include "engine/core/symbols/builtin_table.h"
#include "engine/core/symbols/symbol_classes.h"

namespace kx {
namespace {

using builtin_table::kEntries;

constexpr BuiltinEntry kEndRecord;

// FindBuiltin indexes with the id unchecked beyond its range, so a misplaced row would silently
// answer for another builtin.
static_assert(std::all_of(kEntries.begin(), kEntries.end(),
                          [](const BuiltinEntry& entry) { return entry.id == &entry - kEntries.data(); }),
              "the rows of builtins.def stand in the order of their ids, without a gap");

std::shared_ptr<ProcRecord> BuildSignature(const Instance& instance, const BuiltinEntry& entry) {
    // The argument list passed below is a view of this array, which therefore has to live until
    // BuildProcRecord returns. Cells past the row's type count are not passed.
    std::array<TypeHandle, BuiltinEntry::kMaxArguments> types;
    std::transform(entry.argTypes().begin(), entry.argTypes().end(), types.begin(), TypeHandle::fromBits);
    NameList names;
    for (const char* name : entry.paramNames()) names.add(name);

    return BuildProcRecord(instance, {.convention = convention::kBuiltin,
                                      .resultType = TypeHandle::fromBits(entry.resultType),
                                      .routineKind = RoutineKind::Builtin,
                                      .argumentTypes = {types.data(), entry.argTypes().size()},
                                      .parameterNames = std::move(names),
                                      .routineNumber = entry.id});
}

/// For each row, the next row of the same name, and whether it is the first of its name.
struct NameLinks {
    std::array<uint16_t, kBuiltinCount> next{};
    std::array<bool, kBuiltinCount> isFirst{};
};

// If rows 3, 7 and 9 share a name, next[3] is 7, next[7] is 9 and next[9] keeps the end mark 666;
// isFirst is then false for 7 and 9. The search stops at the nearest later row, so no row is
// skipped.
constexpr NameLinks LinkRowsByName() {
    NameLinks links;
    links.next.fill(kNoDeferredBuiltin);
    links.isFirst.fill(true);
    for (size_t row = 0; row < kEntries.size(); ++row) {
        const std::string_view name = kEntries[row].name;
        for (size_t later = row + 1; later < kEntries.size(); ++later) {
            if (name != kEntries[later].name) continue;
            links.next[row] = static_cast<uint16_t>(later);
            links.isFirst[later] = false;
            break;
        }
    }
    return links;
}

constexpr NameLinks kNameLinks = LinkRowsByName();

}  // namespace

std::span<const BuiltinEntry, kBuiltinCount> BuiltinCatalogue() {
    return kEntries;
}

const BuiltinEntry& FindBuiltin(uint16_t id) {
    return id < kEntries.size() ? kEntries[id] : kEndRecord;
}

// Most scripts call a handful of builtins, so building all of their records would be most of the cost of a short run.
void LoadBuiltinCatalogue(Instance& instance) {
    moxSymbolTable& table = instance.names.registeredProcedures;
    table.reserve(kEntries.size());
    for (const BuiltinEntry& entry : kEntries) {
        if (!kNameLinks.isFirst[entry.id]) continue;
        auto& symbol = table.insert(std::make_unique<moxExternProcSymbol>(instance, true, entry.name));
        symbol.scope = SymbolScope::Module;
        symbol.flags |= var_flag::kBuiltin;
        symbol.deferBuiltinSignatures(entry.id);
    }
}

void AddBuiltinSignatures(const Instance& instance, ProcChain& chain, uint16_t& row) {
    for (; row != kNoDeferredBuiltin; row = kNameLinks.next[row]) chain.add(BuildSignature(instance, kEntries[row]));
}

// Only the newest overload is asked: a name whose newest record is not a builtin's gives false,
// even with builtin records beneath it.
bool IsBuiltinName(Instance& instance, std::string_view name) {
    moxSymbol* symbol = instance.names.registeredProcedures.find(name);
    const ProcChain* overloads = symbol ? symbol->procChain() : nullptr;
    return overloads && !overloads->empty() && overloads->newest()->isBuiltin();
}

}  // namespace kx
