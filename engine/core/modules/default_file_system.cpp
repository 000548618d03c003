// The default file-system hooks, on ordinary files. A handle is a small number into one table of the process.
#include <fcntl.h>
#include <kx/file_system.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/core/exports/entries.h"
#include "engine/core/modules/path_search.h"
#include "engine/core/values/error_sink.h"
#include "engine/core/values/text_routines.h"
#include "platform/files/attributes.h"
#include "platform/files/paths.h"
#include "platform/files/shared_file.h"
#include "platform/files/whole_file.h"
#include "platform/memory/lasting.h"

using namespace kx;

namespace {

// Equal to the -1 of the POSIX calls, so their failures can be passed on unchanged.
constexpr int32_t kFailure = -1;

/// An existing file, or a new one that takes its target's place when it is closed.
struct OpenFile {
    // An entry in the table has exactly one of these two set; `descriptor` and `close` take
    // `created` for granted when `existing` is empty.
    std::optional<platform::SharedFile> existing;
    std::optional<platform::FileReplacement> created;
    // Set by a failed or short write. It matters to a created file, which is then not committed,
    // so incomplete content does not replace the target.
    bool lostData = false;

    int descriptor() const { return existing ? existing->descriptor() : created->file().get(); }
    bool close() { return existing ? existing->close() : !lostData && !created->commit(); }
};

/// Never destroyed: a host may end its instances from a static destructor of its own.
/// Never destroyed, and made without memory: looking a handle up, which closing needs, cannot fail.
std::vector<std::unique_ptr<OpenFile>>& OpenFiles() noexcept {
    return platform::Lasting<std::vector<std::unique_ptr<OpenFile>>>();
}

/// Handles count from 1.
HMOXFILE Enter(std::unique_ptr<OpenFile> file) {
    auto& files = OpenFiles();
    // The lowest empty slot is used again: with handles 1 and 3 open, the next file gets 2. If no
    // slot is empty, the index equals the table's size.
    const size_t index = std::find(files.begin(), files.end(), nullptr) - files.begin();
    if (index + 1 >= MOX_NO_FILE) return MOX_NO_FILE;
    // The table grows before the file is moved into it. If growing throws, `file` still owns the
    // open file and releases it.
    if (index == files.size()) files.emplace_back();
    files[index] = std::move(file);
    return static_cast<HMOXFILE>(index + 1);
}

// Gives null for 0, for a number beyond the table and for a slot whose file was closed.
// MOX_NO_FILE is always beyond it, because `Enter` stops the table short of that number.
OpenFile* FileOf(HMOXFILE handle) {
    return handle != 0 && handle <= OpenFiles().size() ? OpenFiles()[handle - 1].get() : nullptr;
}

HMOXFILE Open(const char* path, uint16_t mode) {
    constexpr uint16_t kAccessMask = 0x03;
    constexpr uint16_t kShareMask = 0x70;
    const int access = mode & kAccessMask;
    const int share = mode & kShareMask;
    // Reading is used unless the access is write-only, and writing unless it is read-only; other
    // values use both.
    const platform::FileUse used{.read = access != MOX_OPEN_WRITE, .write = access != MOX_OPEN_READ};
    // Exclusive sharing denies others both uses, the two deny modes one each, and other share
    // values nothing.
    const platform::FileUse denied{.read = share == MOX_SHARE_EXCLUSIVE || share == MOX_SHARE_DENY_READ,
                                   .write = share == MOX_SHARE_EXCLUSIVE || share == MOX_SHARE_DENY_WRITE};

    const platform::NativePath native = platform::ResolveHostPath(path);
    struct stat status;
    // The check for a directory is needed because POSIX lets one be opened for reading. A missing
    // file fails here too; it is not created.
    if (!native || stat(native.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return MOX_NO_FILE;
    auto file = std::make_unique<OpenFile>();
    file->existing = platform::SharedFile::Open(native.text, used, denied);
    return file->existing ? Enter(std::move(file)) : MOX_NO_FILE;
}

HMOXFILE Create(const char* path, uint16_t attribute) {
    const platform::NativePath native = platform::ResolveFullHostPath(path);
    if (!native) return MOX_NO_FILE;
    auto file = std::make_unique<OpenFile>();
    if (!file->created.emplace(native.text).file()) return MOX_NO_FILE;
    // Read-only is the one attribute acted on: permissions of 0644 become 0444. The descriptor is
    // already open, and POSIX checks permissions at opening, so the host can still write the
    // content. If fstat fails, the file is created without the attribute.
    if (struct stat status; (attribute & MOX_ATTRIBUTE_READ_ONLY) != 0 && fstat(file->descriptor(), &status) == 0) {
        fchmod(file->descriptor(), status.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    return Enter(std::move(file));
}

/// The packed form holds the years from 1980 to 2107; a time outside them becomes the nearer end.
uint32_t PackDateTime(time_t time) {
    constexpr int kFirstYear = 80;
    constexpr int kLastYear = kFirstYear + 127;
    tm local{};
    // Years in `tm` count from 1900, so 80 is 1980 and `kLastYear` is 207, for 2107: the 127 years
    // between them just fill the seven bits of the year.
    if (localtime_r(&time, &local) == nullptr || local.tm_year < kFirstYear)
        local = {.tm_mday = 1, .tm_year = kFirstYear};
    if (local.tm_year > kLastYear)
        local = {.tm_sec = 59, .tm_min = 59, .tm_hour = 23, .tm_mday = 31, .tm_mon = 11, .tm_year = kLastYear};
    // The month is stored from 1, while `tm` counts it from 0. For 5 March 2024 this is 44 << 9 |
    // 3 << 5 | 5, or 0x5865.
    const uint32_t date = (local.tm_year - kFirstYear) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday;
    // Seconds are halved to fit five bits, so odd ones are rounded down. 14:30:10 gives 0x73C5,
    // and with the date above 0x586573C5. The date in the upper half lets two results be compared
    // as plain numbers.
    return date << 16 | local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2;
}

/// The boundary of the hooks that give a handle, which has no room for a reason: a lack of memory is told by errno.
template <class Body>
HMOXFILE OpenedFile(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        // `BufferedFile::adopt` looks at errno once the hook has returned, so this is set last.
        // Other exceptions leave no reason beyond MOX_NO_FILE.
        if (CurrentExceptionAsError() == Error::OutOfMemory) errno = ENOMEM;
        return MOX_NO_FILE;
    }
}

}  // namespace

MOXSTATUS kx::host::entries::MOXSEARCHPATH(uint16_t flags, const char* directories, const char* name,
                                           int16_t extensionCount, const char* const* extensions, char* path,
                                           int16_t size) {
    return ExportStatus([&] {
        if (name == nullptr || path == nullptr) return Error::BadFileName;
        // A negative count is taken as 0, and without an array the count is ignored, so the span
        // covers no elements that the host did not pass.
        const size_t count = extensions != nullptr ? std::max<int16_t>(extensionCount, 0) : 0;
        std::string found;
        const Error status =
            SearchPath(flags, directories != nullptr ? directories : "", name, {extensions, count}, found);
        if (Failed(status)) return status;
        // A path that was cut short would name some other file.
        if (std::ssize(found) >= size) return Error::BadFileName;
        CopyTextBounded(path, size, found, platform::kHostEncoding);
        return Error::None;
    });
}

HMOXFILE kx::host::entries::MOXOPENFILE(const char* path, uint16_t mode) {
    return OpenedFile([&] { return path != nullptr ? Open(path, mode) : MOX_NO_FILE; });
}

HMOXFILE kx::host::entries::MOXCREATFILE(const char* path, uint16_t attribute, uint32_t) {
    return OpenedFile([&] { return path != nullptr ? Create(path, attribute) : MOX_NO_FILE; });
}

MOXSTATUS kx::host::entries::MOXCLOSEFILE(HMOXFILE handle) {
    if (FileOf(handle) == nullptr) return kFailure;
    // Moving the file out empties the slot at once, so the handle is free for `Enter` even when
    // closing fails.
    const std::unique_ptr<OpenFile> file = std::move(OpenFiles()[handle - 1]);
    return file->close() ? 0 : kFailure;
}

int32_t kx::host::entries::MOXLSEEKFILE(HMOXFILE handle, int32_t offset, int16_t origin) {
    // The origin goes to lseek untranslated, which holds only while these constants agree.
    static_assert(MOX_SEEK_START == SEEK_SET && MOX_SEEK_CURRENT == SEEK_CUR && MOX_SEEK_END == SEEK_END);
    const OpenFile* file = FileOf(handle);
    if (file == nullptr || origin < MOX_SEEK_START || origin > MOX_SEEK_END) return kFailure;
    const off_t position = lseek(file->descriptor(), offset, origin);
    // A failed lseek gives -1, which passes this check and is returned as it is. A position that
    // int32_t cannot hold is answered with failure instead of a wrapped number.
    return position <= INT32_MAX ? static_cast<int32_t>(position) : kFailure;
}

int32_t kx::host::entries::MOXREADFILE(HMOXFILE handle, void* buffer, uint32_t count) {
    const OpenFile* file = FileOf(handle);
    if (file == nullptr) return kFailure;
    // A read interrupted by a signal is repeated. The cap on the count keeps the result within
    // int32_t; 0 means the end of the file.
    return static_cast<int32_t>(
        TEMP_FAILURE_RETRY(read(file->descriptor(), buffer, std::min<size_t>(count, INT32_MAX))));
}

int32_t kx::host::entries::MOXWRITEFILE(HMOXFILE handle, const void* data, uint32_t count) {
    OpenFile* file = FileOf(handle);
    if (file == nullptr) return kFailure;
    const ssize_t written = TEMP_FAILURE_RETRY(write(file->descriptor(), data, std::min<size_t>(count, INT32_MAX)));
    // This must catch -1 as well as a short count. The flag is only ever added to, so a later
    // successful write does not clear it.
    file->lostData |= written != count;
    return static_cast<int32_t>(written);
}

uint32_t kx::host::entries::MOXFILEDATETIME(const char* path) {
    const std::optional<std::string> found = path != nullptr ? FindOrdinaryFile(path) : std::nullopt;
    const std::optional<platform::FileStatus> status = found ? platform::StatusOf(*found) : std::nullopt;
    // 0 can stand for a missing file because no real time packs to it: month and day are at least
    // 1, so the smallest date gives 0x00210000.
    return status ? PackDateTime(status->modified) : 0;
}

// This and the forms below ignore the instance and pass the rest on.
MOXSTATUS kx::host::entries::MOXSEARCHPATHEX(HMOX, uint16_t flags, const char* directories, const char* name,
                                             int16_t extensionCount, const char* const* extensions, char* path,
                                             int16_t size) {
    return MOXSEARCHPATH(flags, directories, name, extensionCount, extensions, path, size);
}

// The handle goes into the table that all instances share, so either form of the other calls
// accepts it.
HMOXFILE kx::host::entries::MOXOPENFILEEX(HMOX, const char* path, uint16_t mode) {
    return MOXOPENFILE(path, mode);
}

// The expected size is passed along, but `MOXCREATFILE` makes no use of it.
HMOXFILE kx::host::entries::MOXCREATFILEEX(HMOX, const char* path, uint16_t attribute, uint32_t expectedSize) {
    return MOXCREATFILE(path, attribute, expectedSize);
}

MOXSTATUS kx::host::entries::MOXCLOSEFILEEX(HMOX, HMOXFILE file) {
    return MOXCLOSEFILE(file);
}

int32_t kx::host::entries::MOXLSEEKFILEEX(HMOX, HMOXFILE file, int32_t offset, int16_t origin) {
    return MOXLSEEKFILE(file, offset, origin);
}

int32_t kx::host::entries::MOXREADFILEEX(HMOX, HMOXFILE file, void* buffer, uint32_t count) {
    return MOXREADFILE(file, buffer, count);
}

int32_t kx::host::entries::MOXWRITEFILEEX(HMOX, HMOXFILE file, const void* data, uint32_t count) {
    return MOXWRITEFILE(file, data, count);
}

uint32_t kx::host::entries::MOXFILEDATETIMEEX(HMOX, const char* path) {
    return MOXFILEDATETIME(path);
}
