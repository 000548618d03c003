/*
 * Loads a compound file into a tree through a codec, lets callers change its root streams by name,
 * and writes the whole tree back as a replacement file. Opening for update first takes a lock,
 * which the object then holds; a commit passes the lock on to the file it puts in place. Stream
 * names are kept in UTF-8 but looked up as script text.
 */
#include "platform/docfile/storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/process/installation.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx::platform {

namespace {

constexpr std::string_view kSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

const CompoundFileCodec* Codec() {
    // The lookup runs once per process and its result is kept, even a null one.
    static const auto entry =
        reinterpret_cast<decltype(&KxCompoundFileCodec)>(LoadBackEnd("docfile", "KxCompoundFileCodec"));
    return entry ? entry() : nullptr;
}

// `otherwise` gives the remaining errors the meaning that suits the caller, Unreadable while
// reading and WriteFailed while writing.
StorageError FromSystemError(int number, StorageError otherwise) {
    switch (number) {
        case ENOENT:
        case ENOTDIR: return StorageError::NotFound;
        case EMFILE:
        case ENFILE: return StorageError::TooManyFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return StorageError::AccessDenied;
        case ENOSPC:
        case EDQUOT: return StorageError::DiskFull;
        default: return otherwise;
    }
}

// The same Damaged status means Unreadable after decoding and WriteFailed after encoding, so the
// caller supplies the result for it.
StorageError FromCodecStatus(CodecStatus status, StorageError damaged) {
    switch (status) {
        case CodecStatus::Done: return StorageError::None;
        case CodecStatus::OutOfMemory: return StorageError::OutOfMemory;
        case CodecStatus::Damaged: break;
    }
    return damaged;
}

// Device and inode together identify a file. The result is also false when the name is gone, and
// Lock's next round then reports that from its open.
bool IsSameFile(const Descriptor& file, const std::string& path) {
    struct stat opened, named;
    return fstat(file.get(), &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

StorageError Lock(const std::string& path, Descriptor& lock) {
    // A commit renames a new file into place, so the one we have locked may be gone by then.
    do {
        // In a further round this assignment closes the descriptor of the replaced file and with
        // it drops the useless lock.
        lock = Descriptor{::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK)};
        if (!lock) return FromSystemError(errno, StorageError::Unreadable);
        if (!IsWritable(path)) return StorageError::AccessDenied;
        // Only a lock held elsewhere counts as in use; when flock fails for another reason,
        // opening goes on.
        if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return StorageError::InUse;
    } while (!IsSameFile(lock, path));
    return StorageError::None;
}

template <typename Elements>
auto FindElement(Elements& elements, std::string_view name) {
    return std::find_if(elements.begin(), elements.end(), [&](const auto& element) {
        return EqualsIgnoringCase(FromUtf8Losslessly(element.name), name);
    });
}

}  // namespace

// The storage is emptied first so that its own lock is released: flock treats two separate opens
// of a file as rivals even within one process, so reopening the same path would otherwise give
// InUse.
StorageError Storage::open(const std::string& path, Access access, std::string* plainBytes) {
    *this = {};
    Storage opened;
    if (access == Access::Update) {
        // Locking comes before reading, so that no other holder of the lock can replace the file
        // between the two. The path is set for updates alone, which is what makes canCommit false
        // after a plain read.
        if (const StorageError error = Lock(path, opened.lock_); error != StorageError::None) return error;
        opened.path_ = path;
    }
    auto bytes = ReadWholeFile(path, plainBytes ? "" : kSignature);
    if (!bytes) return FromSystemError(errno, StorageError::Unreadable);

    // Path and lock are handed over here too, so a file that is not compound can still be replaced
    // by a commit.
    if (!bytes->starts_with(kSignature)) {
        if (plainBytes) *plainBytes = std::move(*bytes);
        *this = std::move(opened);
        return StorageError::NotCompound;
    }
    // Tested after the signature, so a plain file is recognised even without a codec.
    if (!Codec()) return StorageError::Unreadable;
    // The builder fills the local storage, so a tree that was decoded only in part is discarded
    // with it.
    TreeBuilder builder{opened.tree_};
    if (const StorageError error = FromCodecStatus(Codec()->decode(*bytes, builder), StorageError::Unreadable);
        error != StorageError::None)
        return error;
    *this = std::move(opened);
    return StorageError::None;
}

StorageError Storage::create(const std::string& path) {
    *this = {};
    Descriptor lock;
    const StorageError error = Lock(path, lock);
    // NotFound is fine, as there is no file to lock yet. An existing file stays locked and
    // unchanged until the commit.
    if (error != StorageError::None && error != StorageError::NotFound) return error;
    lock_ = std::move(lock);
    path_ = path;
    isModified_ = true;
    return StorageError::None;
}

StorageError Storage::commit(ModificationTime time) {
    if (!canCommit()) return StorageError::AccessDenied;
    if (!Codec()) return StorageError::WriteFailed;
    // Everything is encoded in memory first, so an encoding failure leaves the disk untouched.
    std::string bytes;
    StringSink sink{bytes};
    if (const StorageError error = FromCodecStatus(Codec()->encode(tree_, sink), StorageError::WriteFailed);
        error != StorageError::None)
        return error;

    FileReplacement replacement{path_};
    Descriptor nextLock;
    if (const Descriptor& file = replacement.file()) {
        if (!file.writeAll(bytes)) return FromSystemError(errno, StorageError::WriteFailed);
        // A duplicate shares the open file and therefore its lock, which lasts after the
        // replacement closes its own descriptor. Locking before the rename leaves no moment at
        // which the new file can be found unlocked.
        nextLock = Descriptor{fcntl(file.get(), F_DUPFD_CLOEXEC, 0)};
        flock(nextLock.get(), LOCK_EX | LOCK_NB);
    }
    if (const auto failure = replacement.commit(time))
        return FromSystemError(failure.value(), StorageError::WriteFailed);
    // The old lock is given up only now; after an earlier failure it is still held and the storage
    // still counts as modified.
    lock_ = std::move(nextLock);
    isModified_ = false;
    return StorageError::None;
}

void Storage::setClassId(const Guid& id) {
    tree_.classId = id;
    isModified_ = true;
}

// The pointer leads into the tree and does not outlast a write or remove.
const std::string* Storage::stream(std::string_view name) const {
    const auto found = FindElement(tree_.streams, name);
    return found != tree_.streams.end() ? &found->bytes : nullptr;
}

bool Storage::write(std::string_view name, std::string bytes) {
    // Streams and storages share one set of names, so a storage's name is refused.
    if (name.empty() || name.size() > kLongestName || FindElement(tree_.storages, name) != tree_.storages.end())
        return false;
    // A replaced stream moves to the end of the order.
    remove(name);
    tree_.streams.push_back({ToUtf8(name), std::move(bytes)});
    isModified_ = true;
    return true;
}

bool Storage::remove(std::string_view name) {
    const auto found = FindElement(tree_.streams, name);
    if (found == tree_.streams.end()) return false;
    tree_.streams.erase(found);
    isModified_ = true;
    return true;
}

std::vector<std::string> Storage::streamNames() const {
    std::vector<std::string> names;
    for (const StorageTree::Stream& stream : tree_.streams) names.push_back(FromUtf8Losslessly(stream.name));
    return names;
}

}  // namespace kx::platform
