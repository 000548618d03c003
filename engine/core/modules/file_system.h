// An instance's file-system hooks, through which sources are read and modules written and loaded:
// `instance.state<FileSystem>()`. Callers need not know which of the two forms is installed.
#pragma once

#include <kx/file_system.h>

#include <span>
#include <string>
#include <variant>

#include "engine/core/values/errors.h"

namespace kx {

class Instance;

class FileSystem {
public:
    using Hooks = std::variant<FileSystemHooks, FileSystemHooksEx>;

    /// Starts with the default routines.
    explicit FileSystem(Instance& owner);

    void install(const Hooks& hooks);
    const Hooks& hooks() const { return hooks_; }
    bool installedByHost() const { return installedByHost_; }
    /// Whether every hook is the engine's own plain routine.
    bool usesDefaultHooks() const;

    /// The search-path hook with room for any path: 53 when nothing is found, 64 for a bad name.
    Error find(uint16_t flags, const std::string& directories, const std::string& name,
               std::span<const char* const> extensions, std::string& path);

    // The hooks themselves, as <kx/file_system.h> describes them.
    MOXSTATUS searchPath(uint16_t flags, const char* directories, const char* name, int16_t extensionCount,
                         const char* const* extensions, char* path, int16_t size);
    HMOXFILE open(const char* path, uint16_t mode);
    HMOXFILE create(const char* path, uint16_t attribute, uint32_t expectedSize);
    MOXSTATUS close(HMOXFILE file);
    int32_t seek(HMOXFILE file, int32_t offset, int16_t origin);
    int32_t read(HMOXFILE file, void* buffer, uint32_t count);
    int32_t write(HMOXFILE file, const void* data, uint32_t count);
    uint32_t dateTime(const char* path);

private:
    template <class Result, class Select, class... Arguments>
    Result call(Result failure, Select select, Arguments... arguments);

    HMOX owner_;
    Hooks hooks_;
    bool installedByHost_ = false;
};

}  // namespace kx
