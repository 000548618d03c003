// Reading a file whole, and replacing one so that a failure leaves the old file as it was. Paths here are native.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/files/descriptor.h"

namespace kx::platform {

/// The bytes of a regular file; nothing, with errno set, for anything else. A file that does not start with
/// `signature` is not read, and gives an empty text.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string_view signature = {});

/// Whether an existing file has its owner's write bit and we may write it. Root would ignore the bit, so we test it.
bool IsWritable(const std::string& path);

enum class ModificationTime { Update, Keep };

/// A new file beside its target that takes the target's place on `commit`, and vanishes if that never happens.
/// The target's mode is kept, a symbolic link to it stays one, and a read-only target is refused.
class FileReplacement {
public:
    explicit FileReplacement(const std::string& target);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    /// The new file, open for reading and writing; not valid when it could not be made.
    const Descriptor& file() const { return file_; }

    /// Syncs the new file and renames it over the target.
    std::error_code commit(ModificationTime time = ModificationTime::Update);

private:
    std::string target_;
    std::string temporary_;
    Descriptor file_;
    std::error_code creationError_;
};

/// Makes `bytes` the contents of a file through a `FileReplacement`.
std::error_code ReplaceFile(const std::string& path, std::string_view bytes,
                            ModificationTime time = ModificationTime::Update);

}  // namespace kx::platform
