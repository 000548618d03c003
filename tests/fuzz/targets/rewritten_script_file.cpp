// Script files opened for update, compiled into and written back, as the editor and KXRUN do. A commit either writes a
// file that reads back as what was committed, every storage and stream of it, or fails and leaves the file as it was.
#include <kx/host.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/host/client.h"
#include "engine/host/script_files.h"
#include "engine/host/storages.h"
#include "platform/docfile/storage.h"
#include "platform/files/whole_file.h"
#include "platform/process/installation.h"
#include "tests/fuzz/targets/sandbox.h"
#include "tests/fuzz/targets/targets.h"

namespace kx::fuzz {
namespace {

using platform::Storage;
using platform::StorageError;
using platform::summary::TextLocation;

constexpr const char* kFile = "input.kxs";

/// One element of a file: a storage with its class, or a stream with its bytes, under the names of the storages that
/// lead down to it from the root.
struct Element {
    std::vector<std::string> path;
    bool isStream;
    std::string contents;  ///< A storage's class id, or a stream's bytes.

    auto operator<=>(const Element&) const = default;
};

void Collect(const platform::StorageTree& tree, std::vector<std::string>& path, std::vector<Element>& elements) {
    elements.push_back({path, false, {tree.classId.begin(), tree.classId.end()}});
    for (const auto& [name, bytes] : tree.streams) {
        path.push_back(name);
        elements.push_back({path, true, bytes});
        path.pop_back();
    }
    for (const platform::StorageTree& inner : tree.storages) {
        path.push_back(inner.name);
        Collect(inner, path, elements);
        path.pop_back();
    }
}

/// Everything a commit must keep of a file, in an order of our own: the codec lists a storage's elements in one of
/// its own.
std::vector<Element> ContentsOf(const Storage& storage) {
    std::vector<std::string> path;
    std::vector<Element> elements;
    Collect(storage.tree(), path, elements);
    std::ranges::sort(elements);
    return elements;
}

/// `file` with storages inside its root, one inside another, each with a class and streams of its own, so that the
/// fuzzer starts from a tree that has depth.
std::string WithInnerStorages(const std::string& file) {
    const auto codec =
        reinterpret_cast<decltype(&KxCompoundFileCodec)>(platform::LoadBackEnd("docfile", "KxCompoundFileCodec"));
    Require(codec != nullptr, "the codec is there");
    platform::StorageTree tree;
    platform::TreeBuilder builder{tree};
    Require(codec()->decode(file, builder) == platform::CodecStatus::Done, "a script file can be read");
    tree.storages.push_back({.name = "Inner",
                             .classId = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                             .streams = {{"Nested", "nested bytes"}, {"Empty", ""}},
                             .storages = {{.name = "Deeper", .streams = {{"Deepest", std::string(300, 'd')}}}}});
    std::string bytes;
    platform::StringSink sink{bytes};
    Require(codec()->encode(tree, sink) == platform::CodecStatus::Done, "a tree with depth can be written");
    return bytes;
}

void Run(std::string_view input) {
    WriteFile(kFile, input);
    const auto storage = std::make_shared<Storage>();
    if (storage->open(kFile, Storage::Access::Update) != StorageError::None) return;
    {
        const SandboxedClient client;
        KXCOMPILESTORAGE(client.get(), host::ScopedStorageHandle{storage}.get(), KX_COMPILE_REMOVE_OTHERS);
    }
    // Whether or not the compile changed it, the tree that the codec read is written again.
    const std::vector<Element> committed = ContentsOf(*storage);
    if (storage->commit() != StorageError::None) {
        Require(platform::ReadWholeFile(kFile).value_or("") == input, "a failed commit leaves the file as it was");
        return;
    }
    Storage readBack;
    Require(readBack.open(kFile, Storage::Access::Read) == StorageError::None, "a committed file can be opened");
    Require(ContentsOf(readBack) == committed, "a committed file holds what was committed");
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
    inputs.push_back(WithInnerStorages(inputs.front()));
    return inputs;
}

}  // namespace

const Target kRewrittenScriptFileTarget{"rewritten_script_file", Run, Seeds};

}  // namespace kx::fuzz
