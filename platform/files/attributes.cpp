/*
 * Combines a file's mode bits, its leading dot and one extended attribute into a single attribute
 * byte, and splits such a byte up again. The extended attribute exists only where the stored bits
 * differ from the default for that kind of file.
 */
#include "platform/files/attributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <string_view>

namespace kx::platform {

namespace {

using namespace attribute;

constexpr char kStoreName[] = "user.kx.attributes";
constexpr uint8_t kStoredBits = kHidden | kSystem | kArchive;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

uint8_t DefaultBits(const struct stat& status) {
    return S_ISDIR(status.st_mode) ? 0 : kArchive;
}

uint8_t StoredBits(const std::string& path, const struct stat& status) {
    uint8_t bits = 0;
    // A missing attribute, or one that is not exactly one byte long, counts as the default.
    return getxattr(path.c_str(), kStoreName, &bits, 1) == 1 ? bits & kStoredBits : DefaultBits(status);
}

bool IsDotFile(std::string_view path) {
    const std::string_view name = path.substr(path.rfind('/') + 1);
    return name.starts_with('.') && name != "." && name != "..";
}

}  // namespace

std::optional<FileStatus> StatusOf(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 && lstat(path.c_str(), &status) != 0) return std::nullopt;

    uint8_t attributes = StoredBits(path, status);
    if ((status.st_mode & S_IWUSR) == 0) attributes |= kReadOnly;
    if (IsDotFile(path)) attributes |= kHidden;
    if (S_ISDIR(status.st_mode)) attributes |= kDirectory;
    return FileStatus{attributes, S_ISDIR(status.st_mode) ? 0 : status.st_size, status.st_mtime};
}

bool SetAttributes(const std::string& path, uint8_t attributes) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return false;
    const mode_t before = status.st_mode & ~S_IFMT;
    mode_t current = before;
    const auto changeMode = [&](mode_t mode) {
        if (mode != current && chmod(path.c_str(), mode) != 0) return false;
        current = mode;
        return true;
    };

    // A dot file needs no help to be hidden, and should not stay so under another name.
    const uint8_t bits = attributes & kStoredBits & ~(IsDotFile(path) ? kHidden : 0);
    if (bits != StoredBits(path, status)) {
        // An extended attribute can be changed only on a file that we may write.
        changeMode(before | S_IWUSR);
        const bool stored = (bits == DefaultBits(status) ? removexattr(path.c_str(), kStoreName)
                                                         : setxattr(path.c_str(), kStoreName, &bits, 1, 0)) == 0;
        // Without support for extended attributes, losing the archive bit is tolerated: 0 for a
        // plain file differs from the default 0x20 but passes, while 0x02 fails.
        if (!stored && (errno != ENOTSUP || (bits & ~kArchive) != 0)) {
            changeMode(before);
            return false;
        }
    }
    // Read-only takes away all three write bits, and lifting it returns the owner's alone: 0666
    // becomes 0444 and then 0644.
    return changeMode((attributes & kReadOnly) != 0 ? before & ~kWriteBits : before | S_IWUSR);
}

}  // namespace kx::platform
