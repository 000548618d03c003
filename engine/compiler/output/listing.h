// The listing of a module: its constant data, its names, and its p-code between the source lines it came from.
// It is for people; nothing reads it back.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/modules/module_format.h"

namespace kx::compiler {

/// The text of the listing. `source` may be empty, or shorter than the module supposes.
std::string ListModule(const ModuleContents& module, std::string_view source);

}  // namespace kx::compiler
