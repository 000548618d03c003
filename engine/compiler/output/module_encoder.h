// Lays a module out as the bytes of its file. Equal contents give equal bytes: all padding is zero, and no address
// of this process gets in.
#pragma once

#include <vector>

#include "engine/core/modules/module_format.h"
#include "engine/core/values/errors.h"

namespace kx::compiler {

/// Fails, with the error that names it, when a region of the file would be larger than the format allows.
Error EncodeModule(const ModuleContents& contents, std::vector<uint8_t>& file);

}  // namespace kx::compiler
