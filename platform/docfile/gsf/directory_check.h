// What libgsf must not be given: it reads a file's directory by recursion, one level for each entry, and loses the
// memory of any siblings of the root.
#pragma once

#include <cstddef>
#include <string_view>

namespace kx::platform {

/// Streams and storages together, with the root.
inline constexpr size_t kMostDirectoryEntries = 4096;

/// Whether the file's directory begins with a root that stands alone, and ends within that many entries.
bool HasSafeDirectory(std::string_view file);

/// Whether an entry of the directory, within that many entries, has a name that is empty or cannot be converted.
bool HasUnnamedEntry(std::string_view file);

}  // namespace kx::platform
