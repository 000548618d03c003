// Script files opened for update, compiled into and written back, as the editor and KXRUN do. A commit either writes a
// file that reads back as what was committed, or fails and leaves the file as it was.
#include <kx/host.h>

#include <map>

#include "engine/host/client.h"
#include "engine/host/script_files.h"
#include "engine/host/storages.h"
#include "platform/docfile/storage.h"
#include "platform/files/whole_file.h"
#include "tests/fuzz/targets/sandbox.h"
#include "tests/fuzz/targets/targets.h"

namespace kx::fuzz {
namespace {

using platform::Storage;
using platform::StorageError;
using platform::summary::TextLocation;

constexpr const char* kFile = "input.kxs";

/// What a commit keeps of a storage: its class and the streams at its root.
struct Contents {
    platform::Guid classId;
    std::map<std::string, std::string> streams;

    explicit Contents(const Storage& storage) : classId(storage.classId()) {
        for (const std::string& name : storage.streamNames()) streams[name] = *storage.stream(name);
    }

    bool operator==(const Contents&) const = default;
};

void Run(std::string_view input) {
    WriteFile(kFile, input);
    const auto storage = std::make_shared<Storage>();
    if (storage->open(kFile, Storage::Access::Update) != StorageError::None) return;
    {
        const SandboxedClient client;
        KXCOMPILESTORAGE(client.get(), host::ScopedStorageHandle{storage}.get(), KX_COMPILE_REMOVE_OTHERS);
    }
    // Whether or not the compile changed it, the tree that the codec read is written again.
    const Contents committed{*storage};
    if (storage->commit() != StorageError::None) {
        Require(platform::ReadWholeFile(kFile).value_or("") == input, "a failed commit leaves the file as it was");
        return;
    }
    Storage readBack;
    Require(readBack.open(kFile, Storage::Access::Read) == StorageError::None, "a committed file can be opened");
    Require(Contents{readBack} == committed, "a committed file holds what was committed");
}

Inputs Seeds(const Inputs& scripts) {
    // A text that compiles, and one that does not.
    Inputs sources{"Sub Main\nPrint 1\nEnd Sub\n", "Sub Main\nPrint (\nEnd Sub\n"};
    if (!scripts.empty()) sources.push_back(scripts.front());
    const SandboxedClient client;
    Inputs inputs;
    for (const std::string& source : sources) {
        for (const auto location : {TextLocation::Source, TextLocation::Contents}) {
            const auto storage = std::make_shared<Storage>();
            storage->create(kFile);
            host::ConvertFileToScript(*static_cast<host::ClientRecord*>(client.get()), *storage, source, location);
            Require(storage->commit() == StorageError::None, "a script file can be written");
            inputs.push_back(platform::ReadWholeFile(kFile).value());
        }
    }
    return inputs;
}

}  // namespace

const Target kRewrittenScriptFileTarget{"rewritten_script_file", Run, Seeds};

}  // namespace kx::fuzz
