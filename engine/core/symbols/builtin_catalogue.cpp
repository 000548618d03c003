#include "engine/core/symbols/builtin_catalogue.h"

#include <algorithm>

#include "engine/core/instance/instance.h"
#include "engine/core/symbols/builtin_table.h"
#include "engine/core/symbols/symbol_classes.h"

namespace kx {
namespace {

using builtin_table::kEntries;

constexpr BuiltinEntry kEndRecord;

static_assert(std::all_of(kEntries.begin(), kEntries.end(),
                          [](const BuiltinEntry& entry) { return entry.id == &entry - kEntries.data(); }),
              "the rows of builtins.def stand in the order of their ids, without a gap");

std::shared_ptr<ProcRecord> BuildSignature(const Instance& instance, const BuiltinEntry& entry) {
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

}  // namespace

std::span<const BuiltinEntry, kBuiltinCount> BuiltinCatalogue() {
    return kEntries;
}

const BuiltinEntry& FindBuiltin(uint16_t id) {
    return id < kEntries.size() ? kEntries[id] : kEndRecord;
}

void LoadBuiltinCatalogue(Instance& instance) {
    moxSymbolTable& table = instance.names.registeredProcedures;
    table.reserve(kEntries.size());
    for (const BuiltinEntry& entry : kEntries) {
        moxSymbol* known = table.find(entry.name);
        auto* symbol = known ? known->as<moxExternProcSymbol>() : nullptr;
        if (!symbol) symbol = &table.insert(std::make_unique<moxExternProcSymbol>(instance, true, entry.name));
        symbol->scope = SymbolScope::Module;
        symbol->flags |= var_flag::kBuiltin;
        symbol->signatures.add(BuildSignature(instance, entry));
    }
}

bool IsBuiltinName(Instance& instance, std::string_view name) {
    moxSymbol* symbol = instance.names.registeredProcedures.find(name);
    const ProcChain* overloads = symbol ? symbol->procChain() : nullptr;
    return overloads && !overloads->empty() && overloads->newest()->isBuiltin();
}

}  // namespace kx
