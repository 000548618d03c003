// A compound file, held whole in memory. Changes reach the file only through `commit`, and then all or none of them.
#pragma once

#include "platform/docfile/codec.h"
#include "platform/files/descriptor.h"
#include "platform/files/whole_file.h"

namespace kx::platform {

enum class StorageError {
    None,
    NotFound,
    TooManyFiles,
    AccessDenied,
    InUse,        ///< Someone else has it open for update.
    NotCompound,  ///< It lacks the signature, so it may be read as something else.
    Unreadable,   ///< It is damaged or no regular file, or the codec is not installed.
    DiskFull,
    WriteFailed,  ///< Also when the codec cannot write the tree so that it reads back whole.
    OutOfMemory,
};

class Storage {
public:
    static constexpr size_t kLongestName = 31;

    enum class Access {
        Read,    ///< Changes stay in memory.
        Update,  ///< Keeps everyone else from updating the file for as long as this object lives.
    };

    /// Makes this storage the contents of the file at a native path. When that gives `NotCompound`, the storage is
    /// empty but has the file, and `plainBytes` (if given) has what the file holds.
    StorageError open(const std::string& path, Access access, std::string* plainBytes = nullptr);

    /// Makes this an empty storage whose commit will create or replace the file at a native path.
    StorageError create(const std::string& path);

    bool canCommit() const { return !path_.empty(); }
    bool isModified() const { return isModified_; }
    StorageError commit(ModificationTime time = ModificationTime::Update);

    const Guid& classId() const { return tree_.classId; }
    void setClassId(const Guid& id);

    /// A stream at the root; null when there is none. Names are script text and ignore case.
    const std::string* stream(std::string_view name) const;

    /// Creates or replaces a stream; false when no stream can have that name.
    bool write(std::string_view name, std::string bytes);
    bool remove(std::string_view name);
    std::vector<std::string> streamNames() const;

    /// All that it holds, the storages inside it too, as a commit would write it.
    const StorageTree& tree() const { return tree_; }

private:
    StorageTree tree_;
    std::string path_;
    Descriptor lock_;
    bool isModified_ = false;
};

}  // namespace kx::platform
