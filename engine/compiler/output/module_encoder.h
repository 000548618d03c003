// Lays a module out as the bytes of its file. Equal contents give equal bytes: all padding is zero, and no address
// of this process gets in.
#pragma once

#include <span>
#include <vector>

#include "engine/core/modules/module_format.h"
#include "engine/core/values/errors.h"

namespace kx::compiler {

/// A module file. Its code, which is most of it, stays in the contents that it was made from.
struct EncodedModule {
    std::vector<uint8_t> head;
    std::vector<uint8_t> tail;
    std::vector<std::span<const uint8_t>> pieces;  ///< The whole file, in order: the head, the code and the tail.
    size_t size = 0;
};

/// Fails, with the error that names it, when a region of the file would be larger than the format allows.
Error EncodeModule(const ModuleContents& contents, EncodedModule& file);

}  // namespace kx::compiler
