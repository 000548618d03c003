// The builtin catalogue as the compiler, the verifier and the interpreter read it: names, types and stack frames.
// The handlers belong to the runtime library, which derives its own table from the same rows (builtins.def).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/symbols/builtin_ids.h"

namespace kx {

class Instance;
class ProcChain;

/// What the catalogue says of one builtin. Types are declared-type codes.
struct BuiltinEntry {
    static constexpr size_t kMaxArguments = 10;  ///< the context included
    static constexpr uint16_t kEndId = 666;

    uint16_t id = kEndId;
    const char* name = "";  ///< upper case
    uint32_t resultType = 0;
    /// What the arguments take on the evaluation stack, the context included and the result slot not.
    uint16_t frameBytes = 0;

    /// The list the compiler sees. It starts with the context, except for LBOUND and UBOUND.
    constexpr std::span<const uint32_t> argTypes() const { return {types.data(), typeCount}; }
    /// The marshaller's kind of every argument on the stack, the context first.
    constexpr std::span<const uint8_t> argKinds() const { return {kinds.data(), kindCount}; }
    /// The names for named arguments: one for each parameter after the context, or none at all.
    constexpr std::span<const char* const> paramNames() const { return {names.data(), nameCount}; }

    std::array<uint32_t, kMaxArguments> types{};
    std::array<uint8_t, kMaxArguments> kinds{};
    std::array<const char*, kMaxArguments> names{};
    uint8_t typeCount = 0;
    uint8_t kindCount = 0;
    uint8_t nameCount = 0;
};

/// Every entry, at the index of its id.
std::span<const BuiltinEntry, kBuiltinCount> BuiltinCatalogue();

/// The entry of `id`; for a number that is no builtin's, the end record (id 666, an empty name).
const BuiltinEntry& FindBuiltin(uint16_t id);

inline const BuiltinEntry& FindBuiltin(BuiltinId id) {
    return FindBuiltin(static_cast<uint16_t>(id));
}

/// Enters the catalogue into the instance's registered procedures; the overloads of a name are chained with the
/// highest id first. Each name's signatures are built when they are first asked for. Throws std::bad_alloc.
void LoadBuiltinCatalogue(Instance& instance);

/// What a symbol holds once all of its catalogue rows are among its signatures.
inline constexpr uint16_t kNoDeferredBuiltin = BuiltinEntry::kEndId;
/// Adds the signature of row `row`, and of every later row of the same name, to `chain`, and leaves `row` at
/// kNoDeferredBuiltin. Throws std::bad_alloc; `row` is then the first row that is not added yet.
void AddBuiltinSignatures(const Instance& instance, ProcChain& chain, uint16_t& row);

/// Whether `name` (in any case) is a registered procedure that the catalogue implements.
bool IsBuiltinName(Instance& instance, std::string_view name);

}  // namespace kx
