// Reads the bytes of a module file into native tables. It trusts no offset or count in them; whether the tables agree
// with each other and with the code is for the verifier to say.
#pragma once

#include <functional>
#include <span>

#include "engine/core/modules/module_format.h"
#include "engine/core/values/errors.h"

namespace kx {

/// How long the file that begins with `start` says it is. Fails as DecodeModule would on its header.
Error MeasureModule(std::span<const uint8_t> start, size_t& fileSize);

/// Whether the file would get past the checks of its header and its checksum. Fails as DecodeModule would on them.
/// Each byte of it is stored XORed with `mask`, as in module_checksum.h.
Error CheckModuleFile(std::span<const uint8_t> file, uint8_t mask = 0);

/// Fails with -1012 for a file that ends too early, -2157 for a base part beyond the limit, 51 for a reference list
/// that is shorter than what it holds, and -1013 for anything else that is not a module, which includes one that was
/// changed since it was written.
Error DecodeModule(std::span<const uint8_t> file, ModuleContents& contents);

/// Where ReadModule takes a file from: it fills up to `count` bytes and gives how many it did, fewer only at the end.
using ModuleReader = std::function<size_t(uint8_t* destination, size_t count)>;

/// Reads a file from its start up to the end that its header gives, and decodes it as DecodeModule does. Where the
/// file is laid out as the compiler writes it, each procedure's code is read straight into the contents.
Error ReadModule(const ModuleReader& read, ModuleContents& contents);

}  // namespace kx
