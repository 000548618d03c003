// Checks that a decoded module is consistent: every index names an entry, every offset lies in its area, and the code
// is whole instructions whose jumps stay inside it. P-code is untyped, so this stops damage, not a hostile module.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/modules/module_format.h"

namespace kx {

/// The first thing found wrong. A host only ever sees -1013; this is for whoever works on the compiler.
struct ModuleFault {
    std::string_view what;
    int procedure = -1;   ///< Where it applies: the procedure's index,
    int codeOffset = -1;  ///< and the instruction's offset.
};

std::optional<ModuleFault> VerifyModule(const ModuleContents& module);

}  // namespace kx
