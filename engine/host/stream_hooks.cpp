/*
 * Puts streams of script files in the place of files for the engine, through file hooks that
 * SwitchFileSystem sets on an instance. In a run, the open hook finds the compiled module for this
 * host and has it compiled first when it is missing or bad. In a compile, the open hook finds the
 * text, and the module is gathered in memory until its close writes it to the storage. Both open
 * hooks go through ReadScript, and each client keeps its open streams by handle. The CompileTarget
 * joins the two ends of a compile: the first source opened sets its storage, so a source must be
 * opened before the module is created.
 */
#include "engine/host/stream_hooks.h"

#include <kx/host_hooks.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "engine/core/exports/entries.h"
#include "engine/core/modules/module_decoder.h"
#include "engine/host/compiling.h"
#include "engine/host/host_messages.h"
#include "engine/host/script_files.h"
#include "platform/files/paths.h"

namespace kx::host {

namespace {

using platform::Storage;

constexpr FileSystemHooksEx kDefaultHooks = {MOXSEARCHPATHEX, MOXOPENFILEEX, MOXCREATFILEEX, MOXCLOSEFILEEX,
                                             MOXLSEEKFILEEX,  MOXREADFILEEX, MOXWRITEFILEEX, MOXFILEDATETIMEEX};

/// Notes why a hook fails. One that fails for a reason already noted returns AlreadyReported.
void SetStreamError(ClientRecord& client, Error code, std::string_view name) {
    // CompileOnDemand has already put the compiler's error into this record, and a general message
    // here would replace it.
    if (code == Error::AlreadyReported) return;
    const MessageArgument file[] = {platform::FileNameOf(name)};
    client.errors.fileSystem.code = ToStatus(code);
    SetField(client.errors.fileSystem.text,
             FormatMessageText(EngineText(TextIdOf(code)), file, platform::kHostEncoding), platform::kHostEncoding);
}

/// Notes a failure that a hook's body threw, mostly lack of memory, and so needs none itself.
void NoteStreamFailure(HMOX instance, Error error) noexcept {
    ClientRecord& client = *ClientOf(instance);
    // The assignment also clears what an earlier failure left in the other fields. The client is
    // not tested, since the hooks look it up before they enter a boundary that can lead here.
    client.errors.fileSystem = {.code = ToStatus(error)};
    SetField(client.errors.fileSystem.text, EngineText(TextIdOf(error)), platform::kHostEncoding);
}

/// The boundary of a hook whose body returns an Error. One that the body throws is noted for the host, and is the
/// hook's status; one that it returns is the engine's to report.
template <class Body>
MOXSTATUS ExportStreamStatus(HMOX instance, Body&& body) noexcept {
    MOXSTATUS returned = 0;
    // The body's own status goes out through `returned`, so that a failure it returns can be told
    // from one it throws.
    const MOXSTATUS thrown = ExportStatus([&] { returned = ToStatus(body()); });
    if (thrown == 0) return returned;
    NoteStreamFailure(instance, ToError(thrown));
    return thrown;
}

/// The boundary of a hook that returns anything else: the engine sees `failure` when the body throws, and the host
/// learns why.
template <class Result, class Body>
Result ExportStreamValue(HMOX instance, Result failure, Body&& body) noexcept {
    Result result = failure;
    ExportStreamStatus(instance, [&] {
        result = body();
        return Error::None;
    });
    return result;
}

// An empty name or one too long for a storage could never be stored. OpenBinary asks this before
// it reads anything, so it does not compile a module that has nowhere to go.
bool CanNameBinaryStream(ClientRecord& client) {
    const std::string& name = BinaryStreamName(client);
    return !name.empty() && name.size() <= Storage::kLongestName;
}

enum class Origin { HostStorage, ScriptFile, TextFile };

/// Gives the record the storage of its name, for reading; a text file becomes a script in memory.
Error ReadScript(OpenStreamRecord& record, Origin& origin) {
    if (IsStorageName(record.name)) {
        origin = Origin::HostStorage;
        // This is the host's own storage and not a copy, so the engine sees changes that the host
        // has not committed.
        record.storage = DecodeStorageName(record.name);
        if (!record.storage) return Error::FileSystem;
    } else {
        record.storage = std::make_shared<Storage>();
        std::string text;
        const Error error = OpenStorage(*record.storage, record.name, Storage::Access::Read, &text);
        // A file that is no compound file is not a failure here: its bytes are already in `text`
        // and become a script in memory. Other errors are returned below.
        origin = error == Error::NamedFileNotAScript ? Origin::TextFile : Origin::ScriptFile;
        if (origin == Origin::TextFile) {
            record.storage = ImportText(std::move(text));
        } else if (Failed(error)) {
            return error;
        }
    }
    // A compound file of another class opens well enough, so the class has to be tested as well.
    return IsScriptStorage(*record.storage) ? Error::None : Error::NotAScript;
}

/// Whether a commit can be expected to work: it makes a new file in the same folder.
bool CanRewrite(std::string_view name) {
    const platform::NativePath file = platform::ResolveFullHostPath(name);
    return platform::IsWritable(file.text) && access(CopyPathDirectory(file.text).c_str(), W_OK) == 0;
}

Error CompileOnDemand(ClientRecord& client, OpenStreamRecord& record, Origin origin) {
    const bool isFile = origin != Origin::HostStorage;
    std::optional<ScopedSearchPath> includes;
    // Files that the script includes are looked for in its own folder until this function returns.
    // A host's storage has no folder, so the search path stays as it is.
    if (isFile) includes.emplace(client.instance, ScopedSearchPath::Source, CopyPathDirectory(record.name));

    if (origin == Origin::ScriptFile && CanRewrite(record.name)) {
        // KXCOMPILE works on the file and not on the storage already read, which still lacks the
        // new module, so the script is read again.
        if (KXCOMPILE(&client, record.name.c_str(), kStrictOptions)) return ReadScript(record, origin);
    } else {
        // The handle names the same storage that the record holds, so the module appears there and
        // no second read is needed. It lasts until the call is over, and the file on disk does not
        // change.
        if (KXCOMPILESTORAGE(&client, ScopedStorageHandle{record.storage}.get(), kStrictOptions)) return Error::None;
        // A compile of a storage may know no file name, so the error gets the name under which the
        // script was opened.
        if (isFile && !*client.errors.last.module)
            SetField(client.errors.last.module, record.name, platform::kHostEncoding);
    }
    // The failed open is reported with the compile's own error. AlreadyReported then keeps
    // SetStreamError from writing over it.
    client.errors.fileSystem = client.errors.last;
    return Error::AlreadyReported;
}

/// A module that is missing is compiled, and so is one that was damaged since it was written, or that the loader has
/// refused, where there is a text to compile. One that cannot be mended so is left to the loader to refuse.
bool NeedsCompiling(ClientRecord& client, const Storage& storage, bool wasRefused) {
    const std::string* stored = storage.stream(BinaryStreamName(client));
    if (!stored) return true;
    constexpr uint8_t kComplemented = 0xFF;
    // The stored bytes are checked as they are, without a decoded copy; the 0xFF says that their
    // bits are inverted, so that 0x4D is stored as 0xB2.
    const bool isBad =
        wasRefused ||
        Failed(CheckModuleFile({reinterpret_cast<const uint8_t*>(stored->data()), stored->size()}, kComplemented));
    return isBad && (storage.stream(KX_SOURCE_STREAM) || storage.stream(KX_CONTENTS_STREAM));
}

Error OpenBinary(ClientRecord& client, OpenStreamRecord& record) {
    if (!CanNameBinaryStream(client)) return Error::FileSystem;
    Origin origin;
    Error error = ReadScript(record, origin);
    // The mark is taken before any compile starts and even when the read failed, so it counts for
    // this open alone and not for one nested in it.
    const bool wasRefused = std::exchange(client.streams.compilesAgain, false);
    if (!Failed(error) && NeedsCompiling(client, *record.storage, wasRefused)) {
        error = CompileOnDemand(client, record, origin);
    }
    if (Failed(error)) return error;

    record.stream = BinaryStreamName(client);
    return record.storage->stream(record.stream) ? Error::None : Error::NotCompiled;
}

/// Opens the file that is being compiled again, so that it can take the module. It stays locked until the commit.
Error OpenForUpdate(ClientRecord& client, OpenStreamRecord& record, Origin origin, CompileTarget& target) {
    auto storage = std::make_shared<Storage>();
    std::string text;
    Error error = OpenStorage(*storage, record.name, Storage::Access::Update, &text);
    // A script that cannot be updated can still be compiled from the storage already read.
    // CreateBinary gives the error if a module is to be written. For a text file the refusal is
    // returned at once, as there is no script to put the module in.
    if (error == Error::PathFileAccess && origin == Origin::ScriptFile) {
        target.isReadOnly = true;
        return Error::None;
    }
    // The update open fails in this way for a text file, and that is the expected path. If the
    // file was a script at the first open and is none now, the error stands.
    if (error == Error::NamedFileNotAScript && origin == Origin::TextFile) {
        using platform::summary::TextLocation;
        const auto location =
            client.compilesWith(KX_COMPILE_KEEP_CONTENTS) ? TextLocation::Contents : TextLocation::Source;
        error = ConvertFileToScript(client, *storage, std::move(text), location);
        target.wasConverted = true;
    }
    // The source is now read from the storage that will take the module, in place of the one
    // opened for reading.
    if (!Failed(error)) target.storage = record.storage = std::move(storage);
    return error;
}

Error OpenSource(ClientRecord& client, OpenStreamRecord& record) {
    Origin origin;
    if (const Error error = ReadScript(record, origin); Failed(error)) return error;

    // Only the first source of a compile sets the target. Files it includes find the storage
    // already set and are just read.
    if (CompileTarget* target = client.streams.target; target && !target->storage) {
        target->storage = record.storage;
        // A host's storage takes the module directly, so it needs no second open. A text file
        // without KX_COMPILE_CONVERT keeps its module in memory, and a compile that only checks
        // does not open the file for update.
        const bool takesModule =
            origin == Origin::ScriptFile || (origin == Origin::TextFile && client.compilesWith(KX_COMPILE_CONVERT));
        if (takesModule && !client.compilesWith(KX_COMPILE_CHECK_ONLY)) {
            if (const Error error = OpenForUpdate(client, record, origin, *target); Failed(error)) return error;
        }
    }

    // "Source" wins when a script has both texts. It is the inverted one, so ReadStream has to be
    // told to turn its bytes back.
    record.isComplemented = record.storage->stream(KX_SOURCE_STREAM) != nullptr;
    record.stream = record.isComplemented ? KX_SOURCE_STREAM : KX_CONTENTS_STREAM;
    return record.storage->stream(record.stream) ? Error::None : Error::NoSourceText;
}

Error CreateBinary(ClientRecord& client, OpenStreamRecord& record) {
    const CompileTarget* target = client.streams.target;
    // The target has no storage until OpenSource has run, so a module cannot be created before its
    // source is opened.
    if (!target || !target->storage) return Error::CannotCreateOutput;
    if (!CanNameBinaryStream(client)) return Error::FileSystem;
    if (target->isReadOnly) return Error::ScriptInaccessible;
    record.storage = target->storage;
    record.stream = BinaryStreamName(client);
    // An engaged `created` marks the stream as being written: the write hook demands it, bytes()
    // reads from it, and the close stores it.
    record.created.emplace();
    return Error::None;
}

/// The boundary of the open and create hooks, of which `open` fills in the record.
HMOXFILE ExportOpen(HMOX instance, const char* name, Error (*open)(ClientRecord&, OpenStreamRecord&)) noexcept {
    ClientRecord* client = ClientOf(instance);
    if (!client || !name) return MOX_NO_FILE;
    // The last failure is cleared first, so what the host finds after this call belongs to this
    // call.
    client->errors.fileSystem = {};
    return ExportStreamValue(instance, MOX_NO_FILE, [&]() -> HMOXFILE {
        OpenStreamRecord record{.name = name};
        if (const Error error = open(*client, record); Failed(error)) {
            SetStreamError(*client, error, name);
            return MOX_NO_FILE;
        }
        auto& streams = client->streams.open;
        // The handle is chosen after `open` returns, because a compile on demand can open and
        // close streams of its own meanwhile. It is one above the highest in use: with 1 and 3
        // open the next is 4, and 4 comes again once that is closed.
        const HMOXFILE handle = streams.empty() ? 1 : streams.rbegin()->first + 1;
        streams.emplace(handle, std::move(record));
        return handle;
    });
}

OpenStreamRecord* FindStream(HMOX instance, HMOXFILE file) {
    ClientRecord* client = ClientOf(instance);
    if (!client) return nullptr;
    const auto found = client->streams.open.find(file);
    return found != client->streams.open.end() ? &found->second : nullptr;
}

int32_t ReadStream(HMOX instance, HMOXFILE file, void* buffer, uint32_t count) noexcept {
    OpenStreamRecord* stream = FindStream(instance, file);
    if (!stream || !buffer || count == 0) return -1;
    // Finding the stream by its name may need memory.
    return ExportStreamValue(instance, int32_t{-1}, [&] {
        const std::string_view bytes = stream->bytes();
        // A seek may go beyond the end. Such a position reads as the end of the file, where copy
        // would throw.
        if (stream->position >= bytes.size()) return int32_t{0};
        // With 10 bytes, position 8 and a count of 4, this copies 2 bytes and the position becomes
        // 10; the next read gives 0.
        const size_t length = bytes.copy(static_cast<char*>(buffer), count, stream->position);
        // Only the caller's copy is inverted, so the stream in the storage can be read again.
        if (stream->isComplemented) Complement({static_cast<char*>(buffer), length});
        stream->position += length;
        return static_cast<int32_t>(length);
    });
}

}  // namespace

std::string_view OpenStreamRecord::bytes() const {
    // The stream is looked up by name each time and no pointer to it is kept, so writing it again
    // while it is open leaves nothing stale here. A stream that has gone reads as empty.
    const std::string* bytes = created ? &*created : storage->stream(stream);
    return bytes ? *bytes : std::string_view{};
}

Error ReadRefusedModuleAgain(HMOX instance, const std::function<Error()>& read) {
    ClientRecord* client = ClientOf(instance);
    // Only the open hook of the run modes looks at the mark. In another mode a second read would
    // just bring the same module.
    const bool runs =
        client && (client->streams.mode == FileSystemMode::Run || client->streams.mode == FileSystemMode::RunStorage);
    if (!runs) return Error::BadModule;
    // The open that takes the mark may not come: the next one would be for another module.
    struct Mark {
        bool& isSet;
        ~Mark() { isSet = false; }
    } mark{client->streams.compilesAgain = true};
    return read();
}

FileSystemMode SwitchFileSystem(ClientRecord& client, FileSystemMode mode) {
    using enum FileSystemMode;
    StreamHooks& streams = client.streams;
    // The engine's hooks are saved only on the way out of Engine mode. In a nested switch the
    // instance already has the hooks below, and saving those would make _KXSEARCHPATH call itself.
    if (streams.mode == Engine && MOXGETFILESYSTEMEX(client.instance, &streams.engine, sizeof streams.engine) != 0) {
        streams.engine = kDefaultHooks;
    }

    // Each mode starts from the engine's own set, so no hook of the previous mode is left over,
    // and a switch to Engine puts everything back.
    FileSystemHooksEx hooks = streams.engine;
    if (mode != Engine) {
        const bool runs = mode == Run || mode == RunStorage;
        hooks.open = runs ? _KXRUNOPENBINARYSTREAM : _KXCOMPILEOPENSOURCESTREAM;
        hooks.create = runs ? _KXRUNCREATESTREAM : _KXCOMPILECREATEBINARYSTREAM;
        hooks.close = _KXCLOSESTREAM;
        hooks.seek = _KXSEEKSTREAM;
        hooks.read = runs ? _KXREADBINARYSTREAM : _KXREADSOURCESTREAM;
        hooks.write = _KXWRITEBINARYSTREAM;
    }
    // Only these modes hand the engine a storage's name, which a search through folders would not
    // find.
    if (mode == RunStorage || mode == CompileStorage) hooks.searchPath = _KXSEARCHPATH;
    MOXSETFILESYSTEMEX(client.instance, &hooks, sizeof hooks);
    return std::exchange(streams.mode, mode);
}

ScopedFileSystem::ScopedFileSystem(ClientRecord& client, FileSystemMode mode, CompileTarget* target)
    : client_(client),
      previousMode_(SwitchFileSystem(client, mode)),
      previousTarget_(std::exchange(client.streams.target, target)) {}

// Scopes can nest, and each puts back the mode and target that it found, so they must end in the
// reverse order of their making.
ScopedFileSystem::~ScopedFileSystem() {
    client_.streams.target = previousTarget_;
    SwitchFileSystem(client_, previousMode_);
}

}  // namespace kx::host

using namespace kx;
using namespace kx::host;

HMOXFILE kx::host::entries::_KXRUNOPENBINARYSTREAM(HMOX instance, const char* name, uint16_t) {
    return ExportOpen(instance, name, OpenBinary);
}

HMOXFILE kx::host::entries::_KXRUNCREATESTREAM(HMOX, const char*, uint16_t, uint32_t) {
    // A run writes no files through these hooks, so a create is refused.
    return MOX_NO_FILE;
}

HMOXFILE kx::host::entries::_KXCOMPILEOPENSOURCESTREAM(HMOX instance, const char* name, uint16_t) {
    return ExportOpen(instance, name, OpenSource);
}

HMOXFILE kx::host::entries::_KXCOMPILECREATEBINARYSTREAM(HMOX instance, const char* name, uint16_t, uint32_t size) {
    const HMOXFILE file = ExportOpen(instance, name, CreateBinary);
    // The size is only a hint. If the memory cannot be had, the status is dropped and the buffer
    // grows as it is written. A create that failed has no stream here and is skipped.
    if (OpenStreamRecord* stream = FindStream(instance, file)) ExportStatus([&] { stream->created->reserve(size); });
    return file;
}

MOXSTATUS kx::host::entries::_KXCLOSESTREAM(HMOX instance, HMOXFILE file) {
    if (!FindStream(instance, file)) return ToStatus(Error::CloseFailed);
    ClientRecord& client = *ClientOf(instance);
    // The record leaves the table before anything is written, so the handle is closed even when
    // the write fails, and the record's reference keeps the storage alive until then.
    OpenStreamRecord stream = std::move(client.streams.open.extract(file).mapped());
    return ExportStreamStatus(instance, [&] {
        // A stream opened for reading has nothing to store and closes well. A created one moves
        // its bytes into the storage in memory; the commit is left to whoever opened that storage.
        const bool isKept = !stream.created || stream.storage->write(stream.stream, std::move(*stream.created));
        return isKept ? Error::None : Error::CloseFailed;
    });
}

int32_t kx::host::entries::_KXSEEKSTREAM(HMOX instance, HMOXFILE file, int32_t offset, int16_t origin) {
    OpenStreamRecord* stream = FindStream(instance, file);
    if (!stream || origin < MOX_SEEK_START || origin > MOX_SEEK_END) return -1;
    const size_t from = origin == MOX_SEEK_START     ? 0
                        : origin == MOX_SEEK_CURRENT ? stream->position
                                                     : stream->bytes().size();
    // The sum is made in 64 bits, so it cannot overflow before the range is tested. From the end
    // of 100 bytes, an offset of -20 gives 80. A position beyond the end is allowed.
    const int64_t position = static_cast<int64_t>(from) + offset;
    if (position < 0 || position > INT32_MAX) return -1;
    stream->position = position;
    return static_cast<int32_t>(position);
}

int32_t kx::host::entries::_KXREADSOURCESTREAM(HMOX instance, HMOXFILE file, void* buffer, uint32_t count) {
    return ReadStream(instance, file, buffer, count);
}

int32_t kx::host::entries::_KXREADBINARYSTREAM(HMOX instance, HMOXFILE file, void* buffer, uint32_t count) {
    return ReadStream(instance, file, buffer, count);
}

int32_t kx::host::entries::_KXWRITEBINARYSTREAM(HMOX instance, HMOXFILE file, const void* data, uint32_t count) {
    OpenStreamRecord* stream = FindStream(instance, file);
    // A stream opened for reading has no `created` buffer, so it cannot be written.
    if (!stream || !stream->created || !data || count == 0) return -1;
    return ExportStreamValue(instance, int32_t{-1}, [&] {
        std::string& bytes = *stream->created;
        // After a seek beyond the end the buffer is first filled up with zero bytes, since replace
        // throws for a position past its size.
        if (bytes.size() < stream->position) bytes.resize(stream->position);
        // This overwrites and appends in one step: 8 bytes at position 4 of 10 replace the last 6
        // and leave 12.
        bytes.replace(stream->position, count, static_cast<const char*>(data), count);
        // The caller's bytes are its own: they are complemented where they are stored.
        Complement({bytes.data() + stream->position, count});
        stream->position += count;
        return static_cast<int32_t>(count);
    });
}

MOXSTATUS kx::host::entries::_KXSEARCHPATH(HMOX instance, uint16_t flags, const char* directories, const char* name,
                                           int16_t extensionCount, const char* const* extensions, char* path,
                                           int16_t size) {
    if (name && IsStorageName(name)) {
        // The name must fit whole, because a shortened one could name another storage: "\5" "1A"
        // cut by one character is the name of storage 1.
        return ToStatus(CopyTextBounded(path, size, name, platform::kHostEncoding) == std::strlen(name)
                            ? Error::None
                            : Error::BadFileName);
    }
    const ClientRecord* client = ClientOf(instance);
    if (!client || !client->streams.engine.searchPath) return ToStatus(Error::FileSystem);
    // All other names, such as those of included files, go to the search that the engine had
    // before the switch.
    return client->streams.engine.searchPath(instance, flags, directories, name, extensionCount, extensions, path,
                                             size);
}
