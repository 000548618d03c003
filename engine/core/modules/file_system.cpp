// Installing the file-system hooks and calling them, from the engine and through the exports.
#include "engine/core/modules/file_system.h"

#include <climits>
#include <cstring>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"

namespace kx {

namespace {

constexpr FileSystemHooks kDefaultHooks = {MOXSEARCHPATH, MOXOPENFILE, MOXCREATFILE, MOXCLOSEFILE,
                                           MOXLSEEKFILE,  MOXREADFILE, MOXWRITEFILE, MOXFILEDATETIME};
constexpr FileSystemHooksEx kDefaultHooksEx = {MOXSEARCHPATHEX, MOXOPENFILEEX, MOXCREATFILEEX, MOXCLOSEFILEEX,
                                               MOXLSEEKFILEEX,  MOXREADFILEEX, MOXWRITEFILEEX, MOXFILEDATETIMEEX};

constexpr int32_t kFailure = -1;

template <class Table>
MOXSTATUS InstallHooks(HMOX handle, const Table* table, int16_t size) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (table == nullptr || (size != sizeof(Table) && size != offsetof(Table, dateTime)))
            return Error::BadFileSystemTable;
        Table hooks{};
        std::memcpy(&hooks, table, size);
        instance.state<FileSystem>().install(hooks);
        return Error::None;
    });
}

template <class Table>
MOXSTATUS CopyHooks(HMOX handle, Table* table, int16_t size, const Table& defaults) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        const FileSystem& files = instance.state<FileSystem>();
        const Table* hooks = files.installedByHost() ? std::get_if<Table>(&files.hooks()) : &defaults;
        if (table == nullptr || size != sizeof(Table) || hooks == nullptr) return Error::BadFileSystemTable;
        *table = *hooks;
        return Error::None;
    });
}

/// The boundary of an export that calls one hook.
template <class Result, class... Parameters, class... Arguments>
Result CallHook(HMOX handle, std::type_identity_t<Result> failure, Result (FileSystem::*hook)(Parameters...),
                Arguments... arguments) {
    if (handle == nullptr) return failure;
    return ExportValue(failure,
                       [&] { return (Instance::fromHandle(handle)->state<FileSystem>().*hook)(arguments...); });
}

}  // namespace

FileSystem::FileSystem(Instance& owner) : owner_{&owner}, hooks_{kDefaultHooks} {}

void FileSystem::install(const Hooks& hooks) {
    hooks_ = hooks;
    installedByHost_ = true;
}

bool FileSystem::usesDefaultHooks() const {
    const auto* plain = std::get_if<FileSystemHooks>(&hooks_);
    return plain != nullptr && std::memcmp(plain, &kDefaultHooks, sizeof kDefaultHooks) == 0;
}

template <class Result, class Select, class... Arguments>
Result FileSystem::call(Result failure, Select select, Arguments... arguments) {
    if (const auto* plain = std::get_if<FileSystemHooks>(&hooks_)) {
        const auto hook = select(*plain);
        return hook != nullptr ? hook(arguments...) : failure;
    }
    const auto hook = select(std::get<FileSystemHooksEx>(hooks_));
    return hook != nullptr ? hook(owner_, arguments...) : failure;
}

Error FileSystem::find(uint16_t flags, const std::string& directories, const std::string& name,
                       std::span<const char* const> extensions, std::string& path) {
    if (name.find('\0') != name.npos) return Error::BadFileName;
    char found[PATH_MAX] = {};
    const MOXSTATUS status =
        searchPath(flags, directories.empty() ? nullptr : directories.c_str(), name.c_str(),
                   static_cast<int16_t>(extensions.size()), extensions.data(), found, sizeof found);
    if (status == 0) path.assign(found, strnlen(found, sizeof found));
    return ToError(status);
}

MOXSTATUS FileSystem::searchPath(uint16_t flags, const char* directories, const char* name, int16_t extensionCount,
                                 const char* const* extensions, char* path, int16_t size) {
    const auto select = [](auto& hooks) { return hooks.searchPath; };
    return call(ToStatus(Error::FileNotFound), select, flags, directories, name, extensionCount, extensions, path,
                size);
}

HMOXFILE FileSystem::open(const char* path, uint16_t mode) {
    const auto select = [](auto& hooks) { return hooks.open; };
    return call(MOX_NO_FILE, select, path, mode);
}

HMOXFILE FileSystem::create(const char* path, uint16_t attribute, uint32_t expectedSize) {
    const auto select = [](auto& hooks) { return hooks.create; };
    return call(MOX_NO_FILE, select, path, attribute, expectedSize);
}

MOXSTATUS FileSystem::close(HMOXFILE file) {
    const auto select = [](auto& hooks) { return hooks.close; };
    return call(MOXSTATUS{kFailure}, select, file);
}

int32_t FileSystem::seek(HMOXFILE file, int32_t offset, int16_t origin) {
    const auto select = [](auto& hooks) { return hooks.seek; };
    return call(kFailure, select, file, offset, origin);
}

int32_t FileSystem::read(HMOXFILE file, void* buffer, uint32_t count) {
    const auto select = [](auto& hooks) { return hooks.read; };
    return call(kFailure, select, file, buffer, count);
}

int32_t FileSystem::write(HMOXFILE file, const void* data, uint32_t count) {
    const auto select = [](auto& hooks) { return hooks.write; };
    return call(kFailure, select, file, data, count);
}

uint32_t FileSystem::dateTime(const char* path) {
    const auto select = [](auto& hooks) { return hooks.dateTime; };
    return call(uint32_t{0}, select, path);
}

}  // namespace kx

using namespace kx;

MOXSTATUS kx::host::entries::MOXSETFILESYSTEM(HMOX instance, const FileSystemHooks* hooks, int16_t size) {
    return InstallHooks(instance, hooks, size);
}

MOXSTATUS kx::host::entries::MOXSETFILESYSTEMEX(HMOX instance, const FileSystemHooksEx* hooks, int16_t size) {
    return InstallHooks(instance, hooks, size);
}

MOXSTATUS kx::host::entries::MOXGETFILESYSTEM(HMOX instance, FileSystemHooks* hooks, int16_t size) {
    return CopyHooks(instance, hooks, size, kDefaultHooks);
}

MOXSTATUS kx::host::entries::MOXGETFILESYSTEMEX(HMOX instance, FileSystemHooksEx* hooks, int16_t size) {
    return CopyHooks(instance, hooks, size, kDefaultHooksEx);
}

MOXSTATUS kx::host::entries::IMOXSEARCHPATH(HMOX instance, uint16_t flags, const char* directories, const char* name,
                                            int16_t extensionCount, const char* const* extensions, char* path,
                                            int16_t size) {
    return CallHook(instance, ToStatus(Error::FileNotFound), &FileSystem::searchPath, flags, directories, name,
                    extensionCount, extensions, path, size);
}

HMOXFILE kx::host::entries::IMOXOPENFILE(HMOX instance, const char* path, uint16_t mode) {
    return CallHook(instance, MOX_NO_FILE, &FileSystem::open, path, mode);
}

HMOXFILE kx::host::entries::IMOXCREATFILE(HMOX instance, const char* path, uint16_t attribute, uint32_t expectedSize) {
    return CallHook(instance, MOX_NO_FILE, &FileSystem::create, path, attribute, expectedSize);
}

MOXSTATUS kx::host::entries::IMOXCLOSEFILE(HMOX instance, HMOXFILE file) {
    return CallHook(instance, kFailure, &FileSystem::close, file);
}

int32_t kx::host::entries::IMOXLSEEKFILE(HMOX instance, HMOXFILE file, int32_t offset, int16_t origin) {
    return CallHook(instance, kFailure, &FileSystem::seek, file, offset, origin);
}

int32_t kx::host::entries::IMOXREADFILE(HMOX instance, HMOXFILE file, void* buffer, uint32_t count) {
    return CallHook(instance, kFailure, &FileSystem::read, file, buffer, count);
}

int32_t kx::host::entries::IMOXWRITEFILE(HMOX instance, HMOXFILE file, const void* data, uint32_t count) {
    return CallHook(instance, kFailure, &FileSystem::write, file, data, count);
}

uint32_t kx::host::entries::IMOXFILEDATETIME(HMOX instance, const char* path) {
    return CallHook(instance, 0, &FileSystem::dateTime, path);
}

MOXSTATUS kx::host::entries::MOXFSSEARCHPATH(HMOX instance, uint16_t flags, const char* directories, const char* name,
                                             int16_t extensionCount, const char* const* extensions, char* path,
                                             int16_t size) {
    return ::IMOXSEARCHPATH(instance, flags, directories, name, extensionCount, extensions, path, size);
}

uint32_t kx::host::entries::MOXFSFILEDATETIME(HMOX instance, const char* path) {
    return ::IMOXFILEDATETIME(instance, path);
}
