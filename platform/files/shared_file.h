// An open file with share modes and byte-range locks. Both bind everyone who opens the file through this class, in
// this process or another; towards other programs they are advisory.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/descriptor.h"

namespace kx::platform {

/// What makes two names the same file.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const std::string& path);

/// What an opener does with a file, or what it denies to all other openers.
struct FileUse {
    bool read = false;
    bool write = false;
};

struct ByteRange {
    int64_t start = 0;
    int64_t length = 0;

    int64_t end() const { return start + length; }
    bool operator==(const ByteRange&) const = default;
};

/// After a call that fails, errno says why; EACCES stands for a refused share and for a locked range too.
class SharedFile {
public:
    /// Opens a native path, creating a missing file when `access` writes. Never truncates. A file without its owner's
    /// write bit is not opened for writing, even by root.
    static std::optional<SharedFile> Open(const std::string& path, FileUse access, FileUse denied = {});

    int descriptor() const { return descriptor_.get(); }
    FileIdentity identity() const { return identity_; }
    /// False for a pipe or a device, which has no length, position or locks.
    bool isRegular() const { return regular_; }

    int64_t size() const;
    int64_t position() const;
    void seek(int64_t position) const;
    bool truncate() const;
    bool close() { return descriptor_.close(); }

    /// Reads at the position until `bytes` is full or the file ends, unless someone else has locked any of it.
    std::optional<size_t> read(std::span<char> bytes);
    /// Writes all of `bytes` at the position, unless someone else has locked any of it.
    bool write(std::string_view bytes);
    /// Reads what one request gives, heeding no lock and leaving the position of a regular file alone.
    std::optional<size_t> readAhead(int64_t offset, std::span<char> bytes) const;

    /// Fails at once when any of the range is locked, by us or by another. An empty range is always granted.
    bool lock(ByteRange range);
    /// The range must be exactly one that we have locked, or empty.
    bool unlock(ByteRange range);
    bool isLockedByOther(ByteRange range) const;

    /// Asking the system about locks costs as much as a transfer does. So an answer of "none anywhere" is a lease
    /// that holds for a moment, and `lock` does not return until the others' leases have run out.
    enum class Lease { Held, Renewed, Refused };
    Lease takeLease();

private:
    using Clock = std::chrono::steady_clock;

    explicit SharedFile(Descriptor descriptor) : descriptor_(std::move(descriptor)) {}

    bool claimShare(FileUse access, FileUse denied) const;
    bool mayTransfer(size_t count);

    Descriptor descriptor_;
    FileIdentity identity_;
    bool regular_ = false;
    bool writable_ = false;
    std::vector<ByteRange> locks_;
    Clock::time_point leaseEnd_;
};

}  // namespace kx::platform
