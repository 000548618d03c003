// A file's attribute byte, as scripts read and set it. Paths here are native.
//
// Read-only is a missing owner write bit. A name with a leading dot is hidden. Otherwise hidden, system and archive
// live in an extended attribute; without one, a file has the archive bit alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kx::platform {

namespace attribute {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
inline constexpr uint8_t kSettable = kReadOnly | kHidden | kSystem | kArchive;
}  // namespace attribute

struct FileStatus {
    uint8_t attributes = 0;
    int64_t size = 0;      ///< 0 for a directory
    int64_t modified = 0;  ///< seconds since 1970 UTC
};

/// Of what the path leads to; of a symbolic link itself only when it leads nowhere.
std::optional<FileStatus> StatusOf(const std::string& path);

/// Where the file system has no extended attributes, the archive bit is ignored and hidden or system fails.
bool SetAttributes(const std::string& path, uint8_t attributes);

}  // namespace kx::platform
