// The handlers of the builtin catalogue.
#pragma once

#include <span>

#include "engine/core/interpreter/builtin_call.h"

namespace kx::runtime {

/// The handler of every entry, at the index of its id.
std::span<const BuiltinThunk> BuiltinHandlers();

/// Whether each entry takes lent text for its Variant arguments, at the index of its id.
std::span<const bool> BuiltinsTakingLentText();

/// What a call of each entry can reach, at the index of its id.
std::span<const BuiltinReach> BuiltinReaches();

}  // namespace kx::runtime
