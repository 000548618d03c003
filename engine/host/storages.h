// The storages that hosts hold by handle, and the names under which the engine takes one for a file.
// A name carries the storage's number and never its address, since a script can spell any name.
#pragma once

#include <kx/storage.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/values/errors.h"
#include "platform/docfile/storage.h"

namespace kx::host {

using SharedStorage = std::shared_ptr<platform::Storage>;

/// Null for a handle that is not open.
SharedStorage FindStorage(HKXSTORAGE handle);

/// Gives a storage a handle while it lives.
class ScopedStorageHandle {
public:
    explicit ScopedStorageHandle(SharedStorage storage);
    ScopedStorageHandle(const ScopedStorageHandle&) = delete;
    ScopedStorageHandle& operator=(const ScopedStorageHandle&) = delete;
    ~ScopedStorageHandle() { KXSTORAGERELEASE(handle_); }

    HKXSTORAGE get() const { return handle_; }

private:
    HKXSTORAGE handle_;
};

/// The byte 5, then the storage's number in base 32.
std::string EncodeStorageName(HKXSTORAGE handle);
constexpr bool IsStorageName(std::string_view name) {
    return name.starts_with('\5');
}

/// Null when the name is not that of an open storage.
SharedStorage DecodeStorageName(std::string_view name);

/// Opens the file at a written path. When that gives NamedFileNotAScript, `plainBytes` (if given) has its contents.
Error OpenStorage(platform::Storage& storage, std::string_view path, platform::Storage::Access access,
                  std::string* plainBytes = nullptr);

Error ErrorOf(platform::StorageError error);

}  // namespace kx::host
