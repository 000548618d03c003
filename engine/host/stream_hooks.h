// The file-system hooks through which the engine sees a script's streams as files: the compiler reads its text and
// writes its module, and the loader reads the module. No hook writes to a file; KXCOMPILE commits when it has ended.
#pragma once

#include <kx/file_system.h>

#include <functional>
#include <map>

#include "engine/core/values/errors.h"
#include "engine/host/storages.h"

namespace kx::host {

struct ClientRecord;

enum class FileSystemMode { Engine = 1, Run, Compile, RunStorage, CompileStorage };

/// A stream that the engine has open.
struct OpenStreamRecord {
    std::string name;  ///< What the engine opened.
    SharedStorage storage;
    bool isComplemented = true;
    std::string stream;
    std::optional<std::string> created;  ///< What has been written; it becomes the stream when that is closed.
    size_t position = 0;

    /// Empty when the host has removed the stream meanwhile.
    std::string_view bytes() const;
};

/// The script that is being compiled and will take the module, as opposed to those it includes.
struct CompileTarget {
    SharedStorage storage;  ///< Null until the compiler has opened it.
    bool isReadOnly = false;
    bool wasConverted = false;
};

struct StreamHooks {
    FileSystemMode mode = FileSystemMode::Engine;
    FileSystemHooksEx engine{};  ///< What the instance had before we put ours in.
    std::map<HMOXFILE, OpenStreamRecord> open;
    CompileTarget* target = nullptr;
    /// Has the next binary stream opened for a run compiled again where it has a text: the loader refused the one
    /// there.
    bool compilesAgain = false;
};

/// Reads a module that the loader has refused once more, through `read`, and has the stream compiled again from its
/// text on the way where the client's hooks for a run are in. Any other refusal stands.
Error ReadRefusedModuleAgain(HMOX instance, const std::function<Error()>& read);

/// Installs the hooks of a mode, and returns the mode before.
FileSystemMode SwitchFileSystem(ClientRecord& client, FileSystemMode mode);

class ScopedFileSystem {
public:
    ScopedFileSystem(ClientRecord& client, FileSystemMode mode, CompileTarget* target = nullptr);
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;
    ~ScopedFileSystem();

private:
    ClientRecord& client_;
    FileSystemMode previousMode_;
    CompileTarget* previousTarget_;
};

}  // namespace kx::host
