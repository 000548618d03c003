// Script files and property sets. An input is tried as both: a file is opened, read and compiled into, and a set is
// read and written again.
#include <kx/host.h>

#include "engine/host/client.h"
#include "engine/host/script_files.h"
#include "platform/docfile/property_set.h"
#include "platform/files/whole_file.h"
#include "tests/fuzz/targets/sandbox.h"
#include "tests/fuzz/targets/targets.h"

namespace kx::fuzz {
namespace {

using platform::PropertySet;
using platform::Storage;
using platform::summary::TextLocation;

constexpr const char* kFile = "input.kxs";

void RunPropertySet(std::string_view stream) {
    auto set = PropertySet::Read(stream);
    if (!set) return;
    for (const platform::Guid& id : {platform::summary::kStandardSection, platform::summary::kScriptSection}) {
        for (const platform::Property& property : set->section(id).properties()) {
            // Converting a value to text must not yield more bytes than the value has. A property
            // without a text counts as length 0 and passes.
            Require(property.text().value_or("").size() <= property.value().size(), "a text lies within its value");
            // Both are asked of every property, whatever its type, so values of an unfitting type
            // or size are read too. The results are not needed.
            property.int32();
            property.fileTime();
        }
    }
    // A set may decline to be written. One that was written must be readable, but its contents are
    // not compared.
    if (const auto written = set->write()) Require(PropertySet::Read(*written).has_value(), "a set can be read back");
}

void Run(std::string_view input) {
    // Tried on the raw input first, because half of the seeds are bare property streams and not
    // files.
    RunPropertySet(input);

    WriteFile(kFile, input);
    const auto storage = std::make_shared<Storage>();
    if (storage->open(kFile, Storage::Access::Read) != platform::StorageError::None) return;
    for (const std::string& name : storage->streamNames()) {
        // Any stream may turn out to be a property set, so each is tried, whatever its name.
        if (const std::string* bytes = storage->stream(name)) RunPropertySet(*bytes);
    }
    const SandboxedClient client;
    // The temporary handle lives until the end of the statement and so covers the call. No commit
    // follows, so the result stays in the storage object.
    KXCOMPILESTORAGE(client.get(), host::ScopedStorageHandle{storage}.get(), KX_COMPILE_REMOVE_OTHERS);
}

Inputs Seeds(const Inputs& /*scripts*/) {
    const SandboxedClient client;
    Inputs inputs;
    // Gives four seeds: for each of the two text locations, a whole file and then its summary
    // stream alone.
    for (const auto location : {TextLocation::Source, TextLocation::Contents}) {
        const auto storage = std::make_shared<Storage>();
        storage->create(kFile);
        host::ConvertFileToScript(*static_cast<host::ClientRecord*>(client.get()), *storage,
                                  "Sub Main\nPrint 1\nEnd Sub\n", location);
        // Compiled before the commit, so that the file read back below includes what the compile
        // put into the storage.
        KXCOMPILESTORAGE(client.get(), host::ScopedStorageHandle{storage}.get(), 0);
        Require(storage->commit() == platform::StorageError::None, "a script file can be written");
        inputs.push_back(platform::ReadWholeFile(kFile).value());
        inputs.push_back(*storage->stream(KX_SUMMARY_STREAM));
    }
    return inputs;
}

}  // namespace

const Target kScriptFileTarget{"script_file", Run, Seeds};

}  // namespace kx::fuzz
