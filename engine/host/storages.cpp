/*
 * Keeps the storages that hosts hold in one table, from a number to a shared storage, and gives
 * hosts the exports that make, read, change, commit and release them. A handle is that number cast
 * to a handle type, not a pointer, so one that is made up or already released is just not found.
 * The exports that make a storage fill it first and add it to the table only on success; the
 * others look the handle up and hold the storage while they work. The same number, written as
 * text, is the name under which the engine opens a storage as a file.
 */
#include "engine/host/storages.h"
#include "engine/core/exports/entries.h"

#include <bit>
#include <charconv>
#include <map>

#include "engine/core/values/error_sink.h"
#include "engine/core/values/text_routines.h"
#include "platform/files/paths.h"
#include "platform/memory/lasting.h"
#include "platform/text/code_page.h"

namespace kx::host {

namespace {

constexpr int kNameBase = 32;

struct LiveStorageTable {
    std::map<uintptr_t, SharedStorage> byHandle;
};

std::map<uintptr_t, SharedStorage>& LiveStorages() noexcept {
    // A host may release a storage from a static destructor.
    return platform::Lasting<LiveStorageTable>().byHandle;
}

HKXSTORAGE AddStorage(SharedStorage storage) {
    static uintptr_t last = 0;
    // The first number is 1, so a null handle never names a storage. Numbers are not used again
    // after a release, so an old handle cannot reach a newer storage.
    LiveStorages().emplace(++last, std::move(storage));
    return reinterpret_cast<HKXSTORAGE>(last);
}

/// The boundary of an export that makes a storage, which `fill` opens or creates.
template <class Fill>
MOXSTATUS ExportNewStorage(bool hasArguments, HKXSTORAGE* handle, Fill fill) noexcept {
    return ExportStatus([&] {
        if (!hasArguments || !handle) return Error::HostBadArgument;
        auto storage = std::make_shared<platform::Storage>();
        const Error error = fill(*storage);
        *handle = Failed(error) ? nullptr : AddStorage(std::move(storage));
        return error;
    });
}

template <class Body>
MOXSTATUS ExportOnStorage(HKXSTORAGE handle, bool hasArguments, Body body) noexcept {
    // This copy of the pointer keeps the storage alive until the body is done, even when the body
    // is that of KXSTORAGERELEASE, which erases the table's own reference.
    const SharedStorage storage = FindStorage(handle);
    return storage && hasArguments ? ExportStatus([&] { return body(*storage); }) : ToStatus(Error::HostBadArgument);
}

}  // namespace

SharedStorage FindStorage(HKXSTORAGE handle) {
    const auto found = LiveStorages().find(reinterpret_cast<uintptr_t>(handle));
    return found != LiveStorages().end() ? found->second : nullptr;
}

ScopedStorageHandle::ScopedStorageHandle(SharedStorage storage) : handle_(AddStorage(std::move(storage))) {}

std::string EncodeStorageName(HKXSTORAGE handle) {
    char digits[16];
    // A 64-bit number needs at most 13 digits in base 32, so 16 are enough. Handle 42 is 1 * 32 +
    // 10, which gives "1a" and so the name "\5" "1A".
    char* end = std::to_chars(digits, std::end(digits), reinterpret_cast<uintptr_t>(handle), kNameBase).ptr;
    return '\5' + platform::UpperCased({digits, end});
}

SharedStorage DecodeStorageName(std::string_view name) {
    uintptr_t number = 0;
    const char* end = name.data() + name.size();
    // The whole rest of the name must be digits. The error code needs no test of its own: with no
    // digits, or with a number too large, `number` stays 0, and no storage has that handle.
    if (!IsStorageName(name) || std::from_chars(name.data() + 1, end, number, kNameBase).ptr != end) return nullptr;
    return FindStorage(reinterpret_cast<HKXSTORAGE>(number));
}

Error OpenStorage(platform::Storage& storage, std::string_view path, platform::Storage::Access access,
                  std::string* plainBytes) {
    const platform::NativePath file = platform::ResolveFullHostPath(path);
    return file ? ErrorOf(storage.open(file.text, access, plainBytes)) : Error::BadFileName;
}

Error ErrorOf(platform::StorageError error) {
    using enum platform::StorageError;
    switch (error) {
        case None: return Error::None;
        case NotFound: return Error::FileNotFound;
        case TooManyFiles: return Error::TooManyFiles;
        // OpenForUpdate relies on both cases giving PathFileAccess, by which it knows a script
        // that can be read but not updated.
        case AccessDenied:
        case InUse: return Error::PathFileAccess;
        case NotCompound: return Error::NamedFileNotAScript;
        case DiskFull: return Error::DiskFull;
        case WriteFailed: return Error::CannotWriteOutput;
        case OutOfMemory: return Error::OutOfMemory;
        // There is no default case, so a compiler can warn when an enumerator is added; until it
        // has a case, it gives FileSystem like this one.
        case Unreadable: break;
    }
    return Error::FileSystem;
}

}  // namespace kx::host

using namespace kx;
using namespace kx::host;
using platform::Storage;

MOXSTATUS entries::KXSTORAGECREATE(HKXSTORAGE* handle) {
    return ExportNewStorage(true, handle, [](Storage&) { return Error::None; });
}

MOXSTATUS entries::KXSTORAGECREATEFILE(const char* path, HKXSTORAGE* handle) {
    return ExportNewStorage(path && *path, handle, [&](Storage& storage) {
        const platform::NativePath file = platform::ResolveFullHostPath(path);
        return file ? ErrorOf(storage.create(file.text)) : Error::BadFileName;
    });
}

MOXSTATUS entries::KXSTORAGEOPEN(const char* path, int16_t mode, HKXSTORAGE* handle) {
    // Any mode other than KX_STORAGE_UPDATE opens the file for reading.
    const auto access = mode == KX_STORAGE_UPDATE ? Storage::Access::Update : Storage::Access::Read;
    return ExportNewStorage(path && *path, handle,
                            [&](Storage& storage) { return OpenStorage(storage, path, access); });
}

MOXSTATUS entries::KXSTORAGECOMMIT(HKXSTORAGE handle) {
    return ExportOnStorage(handle, true, [](Storage& storage) { return ErrorOf(storage.commit()); });
}

MOXSTATUS entries::KXSTORAGERELEASE(HKXSTORAGE handle) {
    // This drops the table's reference and commits nothing. A stream that the engine still has
    // open holds its own reference and can go on reading.
    return ExportOnStorage(handle, true, [&](Storage&) { LiveStorages().erase(reinterpret_cast<uintptr_t>(handle)); });
}

MOXSTATUS entries::KXSTORAGEGETCLASS(HKXSTORAGE handle, KXCLASSID* id) {
    return ExportOnStorage(handle, id, [&](Storage& storage) { *id = std::bit_cast<KXCLASSID>(storage.classId()); });
}

MOXSTATUS entries::KXSTORAGESETCLASS(HKXSTORAGE handle, const KXCLASSID* id) {
    return ExportOnStorage(handle, id,
                           [&](Storage& storage) { storage.setClassId(std::bit_cast<platform::Guid>(*id)); });
}

MOXSTATUS entries::KXSTORAGEREAD(HKXSTORAGE handle, const char* name, const void** bytes, size_t* length) {
    return ExportOnStorage(handle, name && bytes && length, [&](Storage& storage) {
        // The host gets a pointer into the storage's own string, not a copy, so it can rely on the
        // bytes only until the stream is written or removed or the storage is released.
        const std::string* stream = storage.stream(name);
        if (!stream) return Error::FileNotFound;
        *bytes = stream->data();
        *length = stream->size();
        return Error::None;
    });
}

MOXSTATUS entries::KXSTORAGEWRITE(HKXSTORAGE handle, const char* name, const void* bytes, size_t length) {
    // Null bytes are accepted with length 0, which writes an empty stream.
    return ExportOnStorage(handle, name && (bytes || length == 0), [&](Storage& storage) {
        const auto* first = static_cast<const char*>(bytes);
        return storage.write(name, {first, first + length}) ? Error::None : Error::BadFileName;
    });
}

MOXSTATUS entries::KXSTORAGEREMOVE(HKXSTORAGE handle, const char* name) {
    return ExportOnStorage(handle, name,
                           [&](Storage& storage) { return storage.remove(name) ? Error::None : Error::FileNotFound; });
}

MOXSTATUS entries::KXSTORAGELIST(HKXSTORAGE handle, size_t index, char* name, size_t size) {
    return ExportOnStorage(handle, name, [&](Storage& storage) {
        // A host counts `index` up from 0 until it gets EndOfEnumeration. The names are fetched
        // anew for each call, so removing streams while counting can make it skip some.
        const auto names = storage.streamNames();
        if (index >= names.size()) return Error::EndOfEnumeration;
        CopyTextBounded(name, static_cast<ptrdiff_t>(size), names[index], platform::kHostEncoding);
        return Error::None;
    });
}
