/*
 * Tells script storages from other files, makes new ones from text, and turns script names into
 * full paths. A storage counts as a script by its class id alone, so both ways of making one set
 * that id before they write a stream. Paths take one route: the extension is added if there is
 * none, then the name is resolved against the file system. CopyPathDirectory and ScopedSearchPath
 * let a run find modules beside its script, and the exported path lookup reads that same search
 * path.
 */
#include "engine/host/script_files.h"

#include <climits>

#include "engine/core/exports/entries.h"
#include "engine/host/host_messages.h"
#include "engine/host/link/remote_client.h"
#include "platform/docfile/property_set.h"
#include "platform/files/paths.h"
#include "platform/memory/unaligned.h"

namespace kx::host {

namespace {

using platform::Property;
using platform::Storage;
using platform::summary::TextLocation;

constexpr platform::Guid kScriptClass = {KX_SCRIPT_CLASS_ID};

// Only a name without an extension gets one, so "report.txt" stays as it is.
std::string WithScriptExtension(std::string_view name) {
    std::string path{name};
    if (platform::WithoutExtension(name) == name) path.append(".").append(EngineText(TextId::ScriptExtension));
    return path;
}

std::string SearchPathOf(HMOX instance, ScopedSearchPath::Kind kind) {
    std::string path(INT16_MAX, '\0');
    (kind == ScopedSearchPath::Source ? MOXGETSOURCEPATH : MOXGETBINARYPATH)(instance, path.data(), INT16_MAX);
    // Going through c_str() ends the result at the first null; returning the buffer itself would
    // give INT16_MAX characters.
    return path.c_str();
}

Error WriteSummaryInformation(ClientRecord& client, Storage& storage, TextLocation location) {
    using namespace platform::summary;
    // Read once, so that the three times below are equal.
    const uint64_t now = platform::FileTimeNow();
    platform::PropertySet set{kScriptClass};

    platform::PropertySection& standard = set.section(kStandardSection);
    for (const auto id : {kAuthor, kTitle, kComments}) standard.set(Property::Text(id, ""));
    standard.set(Property::Text(kApplication, ProductName(client)));
    standard.set(Property::Text(kRevision, "1"));
    for (const auto id : {kCreated, kLastPrinted, kLastSaved}) standard.set(Property::FileTime(id, now));
    standard.set(Property::Int32(kProtection, 0));
    for (const auto id : {kSubject, kKeywords, kTemplate, kLastSavedBy, kThumbnail})
        standard.set(Property::Text(id, ""));
    standard.set(Property::FileTime(kEditingTime, 0));
    for (const auto id : {kPages, kWords, kCharacters}) standard.set(Property::Int32(id, 0));

    platform::PropertySection& own = set.section(kScriptSection);
    own.set(Property::Int32(kFormatVersion, FormatVersion(location)));
    own.set(Property::Text(kPassword, ""));
    own.set(Property::Int32(kSpare, 0));

    auto bytes = set.write();
    return bytes && storage.write(KX_SUMMARY_STREAM, std::move(*bytes)) ? Error::None : Error::SummaryFailed;
}

// A missing file and a file system error keep their own codes; each other failure to open means
// that the file is there but is no script.
Error Classify(const char* path) {
    if (!path || !*path) return Error::HostBadArgument;
    Storage storage;
    switch (const Error error = OpenStorage(storage, path, Storage::Access::Read)) {
        case Error::None: return IsScriptStorage(storage) ? Error::None : Error::NotAScript;
        case Error::FileNotFound:
        case Error::FileSystem: return error;
        default: return Error::NamedFileNotAScript;
    }
}

}  // namespace

bool IsScriptStorage(const Storage& storage) {
    return storage.classId() == kScriptClass;
}

// Flips every bit, so a second call restores the text. Whole words go first and the loop below
// takes the rest: 19 bytes are two words and 3 single bytes.
void Complement(std::span<char> bytes) {
    for (; bytes.size() >= sizeof(uint64_t); bytes = bytes.subspan(sizeof(uint64_t))) {
        platform::Store<uint64_t>(bytes.data(), ~platform::Load<uint64_t>(bytes.data()));
    }
    for (char& byte : bytes) byte = static_cast<char>(~byte);
}

SharedStorage ImportText(std::string text) {
    auto storage = std::make_shared<Storage>();
    storage->setClassId(kScriptClass);
    storage->write(KX_CONTENTS_STREAM, std::move(text));
    return storage;
}

// Source text is stored complemented, and text for any other location as it is. The text comes by
// value, so flipping it in place leaves the caller's copy alone.
Error ConvertFileToScript(ClientRecord& client, Storage& storage, std::string text, TextLocation location) {
    storage.setClassId(kScriptClass);
    if (location == TextLocation::Source) Complement(text);
    storage.write(location == TextLocation::Source ? KX_SOURCE_STREAM : "CONTENTS", std::move(text));
    return WriteSummaryInformation(client, storage, location);
}

Error RemoveBinaryStreams(ClientRecord& client, Storage& storage, BinaryStreams which) {
    const std::string& own = BinaryStreamName(client);
    // Checked for every choice: with an empty own name, the comparison below would spare no binary
    // stream.
    if (own.empty() || own.size() > Storage::kLongestName) return Error::RemoveStreamFailed;
    if (which == BinaryStreams::Own) return storage.remove(own) ? Error::None : Error::RemoveStreamFailed;
    for (const std::string& name : storage.streamNames()) {
        if (name.starts_with(KX_BINARY_STREAM_PREFIX) && (which == BinaryStreams::All || name != own))
            storage.remove(name);
    }
    return Error::None;
}

// Gives nullopt if the name cannot be resolved, which RunFile reports as BadFileName.
std::optional<std::string> NormalizeScriptPath(std::string_view name) {
    platform::NativePath path = platform::ResolveFullHostPath(WithScriptExtension(name));
    return path ? std::optional{std::move(path.text)} : std::nullopt;
}

// Drops the last character of the folder, its separator, but keeps a folder of one character:
// "/scripts/" gives "/scripts", while "/" stays, since cutting it would leave nothing.
std::string CopyPathDirectory(std::string_view path) {
    const std::string_view folder = platform::DirectoryOf(path);
    return std::string{folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder};
}

// The path in force is read before set replaces it.
ScopedSearchPath::ScopedSearchPath(HMOX instance, Kind kind, const std::string& folder)
    : instance_(instance), kind_(kind), previous_(SearchPathOf(instance, kind)) {
    set(folder);
}

void ScopedSearchPath::set(const std::string& path) const {
    (kind_ == Source ? MOXSETSOURCEPATH : MOXSETBINARYPATH)(instance_, path.empty() ? nullptr : path.c_str());
}

}  // namespace kx::host

using namespace kx;
using namespace kx::host;

// Needs no client. The result is 1 or 0, and the reason, if asked for, is 0 for a script.
int16_t entries::KXISSCRIPT(HKXCLIENT, const char* path, int32_t* reason) {
    const MOXSTATUS status = ExportStatus([&] { return Classify(path); });
    if (reason) *reason = status;
    return status == 0;
}

void kx::host::entries::_KXGETFULLPATHNAME(HKXCLIENT handle, const char* module, char* path) {
    if (!module || !path) return;
    if (const auto remote = FindRemoteClient(handle)) {
        // A path that was cut short would name some other file, so one that does not fit is not given.
        const auto full = remote->call<served::GetFullPathName>(module);
        CopyTextBounded(path, KX_PATH_SIZE, full && full->size() < KX_PATH_SIZE ? *full : "", platform::kHostEncoding);
        return;
    }
    ExportOnClient(handle, [&](ClientRecord& client) {
        std::string written = module;
        // Without a drive or a leading slash, just the file name counts: with binaries in "/bin",
        // "lib/tool" becomes "/bin/tool" before the extension is added.
        if (const std::string_view folder = platform::DirectoryOf(module);
            folder.empty() || !(platform::HasDrive(folder) || folder.starts_with('/'))) {
            const std::string binaries = SearchPathOf(client.instance, ScopedSearchPath::Binary);
            // With no binary path set, the dot keeps the slash from making this a path from the
            // root.
            written = (binaries.empty() ? "." : binaries) + '/' + std::string{platform::FileNameOf(module)};
        }
        const auto full = NormalizeScriptPath(written);
        // The strict comparison leaves room for the terminating null. A name that does not resolve
        // gives an empty text too.
        CopyTextBounded(path, KX_PATH_SIZE, full && full->size() < KX_PATH_SIZE ? *full : "", platform::kHostEncoding);
    });
}
