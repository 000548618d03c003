// The ids of the builtin catalogue, as the compiler emits them and compiled modules store them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx {

enum class BuiltinId : uint16_t {
#define BUILTIN(id, enumerator, ...) enumerator = id,
#include "engine/core/symbols/builtins.def"
#undef BUILTIN
};

/// Ids run from 0 to kBuiltinCount - 1 without a gap.
inline constexpr size_t kBuiltinCount = 226;

}  // namespace kx
