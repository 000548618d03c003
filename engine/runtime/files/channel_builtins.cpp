/*
 * Opens, closes, positions and locks files that scripts know by number, using the context's table
 * of channels. Opening runs its checks first, then opens the file and enters the finished channel
 * in the table; the position, attribute and lock calls look theirs up with ChannelOf. Channels
 * count in bytes from 0, while scripts count records or bytes from 1, and the helpers here convert
 * between the two. Failures are raised on the context, those of the system after translation from
 * errno.
 */
#include "engine/runtime/files/channel_builtins.h"

#include <cerrno>

#include "engine/runtime/files/file_channel.h"
#include "engine/runtime/files/file_names.h"
#include "platform/files/directory_search.h"

namespace kx::runtime {
namespace {

using platform::FileUse;
using platform::SharedFile;

// The order is the encoding: OpenRequest casts a nibble of the mode word straight to it. Unstated
// and Shared both deny others nothing.
enum class LockClause : uint8_t { Unstated, Shared, Read, Write, ReadWrite };

// Takes the mode word apart. In 0x300 the lock nibble is 3, which is Write, so denied() refuses
// others writing but not reading.
struct OpenRequest {
    explicit OpenRequest(int16_t modeWord)
        : mode(static_cast<FileMode>(modeWord & 0xF)),
          access(static_cast<FileAccess>(modeWord >> 4 & 0xF)),
          lock(static_cast<LockClause>(modeWord >> 8 & 0xF)) {}

    // An unstated access counts as both reading and writing here.
    FileUse use() const { return {.read = access != FileAccess::Write, .write = access != FileAccess::Read}; }
    FileUse denied() const {
        return {.read = lock == LockClause::Read || lock == LockClause::ReadWrite,
                .write = lock == LockClause::Write || lock == LockClause::ReadWrite};
    }

    FileMode mode;
    FileAccess access;
    LockClause lock;
};

/// Whether a file that one of our channels has open may be opened once more.
bool MayShare(const FileChannel& open, FileMode mode) {
    // Records may be shared among Binary and Random channels, and Input with Input. A file open
    // for Output or Append is never opened a second time.
    if (open.holdsRecords()) return mode == FileMode::Binary || mode == FileMode::Random;
    return open.mode == FileMode::Input && mode == FileMode::Input;
}

/// Where the request states no access, takes the most it can get and notes that in the request.
std::optional<SharedFile> OpenOrCreate(const std::string& path, OpenRequest& request) {
    // Tries both, then writing, then reading. For a file that may only be read the first two
    // attempts fail and the third notes Read, which the channel then keeps as its access. If all
    // fail, errno is that of the last attempt.
    if (request.access == FileAccess::Unstated) {
        for (const FileAccess access : {FileAccess::ReadWrite, FileAccess::Write}) {
            request.access = access;
            if (auto file = SharedFile::Open(path, request.use(), request.denied())) return file;
        }
        request.access = FileAccess::Read;
    }
    return SharedFile::Open(path, request.use(), request.denied());
}

// Reads errno, so no other system call may come between the failure and this. ENOENT does not tell
// a missing file from a missing folder, hence the look at the folder.
Error OpenError(const std::string& path) {
    switch (errno) {
        case ENOENT: return HasFolder(path) ? Error::FileNotFound : Error::PathNotFound;
        case ENOTDIR: return Error::PathNotFound;
        case EMFILE:
        case ENFILE: return Error::TooManyFiles;
        case ENOSPC:
        case EDQUOT: return Error::DiskFull;
        case ENOMEM: return Error::OutOfMemory;
        case ENODEV:
        case ENXIO: return Error::DeviceUnavailable;
        default: return Error::PermissionDenied;
    }
}

// 2147483647 still fits; one more raises Overflow.
int32_t AsLong(Context& context, int64_t count) {
    if (count > INT32_MAX) context.raise(Error::Overflow);
    return static_cast<int32_t>(count);
}

/// Where the byte or record begins that has `before` others before it.
int64_t OffsetOf(Context& context, const FileChannel& channel, int64_t before) {
    // With records of 512 bytes, record 3 has two before it and begins at 1024. Position 0 arrives
    // as -1 and is refused. The product is formed in 64 bits, so it is tested before it could
    // wrap.
    const int64_t offset = before * channel.unit();
    if (offset < 0 || offset > INT32_MAX) context.raise(Error::BadRecordNumber);
    return offset;
}

}  // namespace

void openFile(Context& context, std::string_view name, int16_t modeWord, int16_t number, int16_t recordLength) {
    constexpr size_t kDefaultRecordLength = 512;

    ChannelTable& table = ChannelTable::of(context);
    if (name.empty() || !ChannelTable::isValid(number)) context.raise(Error::BadFileNumber);
    if (table.find(number)) context.raise(Error::FileAlreadyOpen);
    CheckNameAndDrive(context, name);
    if (platform::HasWildcards(name)) context.raise(Error::BadFileName);
    const std::string path = NativePathOf(context, name, Error::DeviceUnavailable);

    OpenRequest request(modeWord);
    // Compares the files themselves, not their names, so a second name for an open file is
    // recognised too. A file that does not exist yet has no identity and cannot be open.
    const auto identity = platform::IdentityOf(path);
    const FileChannel* open = identity ? table.find(*identity) : nullptr;
    if (open && !MayShare(*open, request.mode)) context.raise(Error::FileAlreadyOpen);
    // Must come before the file is opened, which may create it.
    if (recordLength < 0) context.raise(Error::InvalidProcedureCall);

    auto file = OpenOrCreate(path, request);
    if (!file) RaiseForName(context, OpenError(path), name);
    auto channel = std::make_unique<FileChannel>(std::move(*file), request.mode, request.access,
                                                 recordLength == 0 ? kDefaultRecordLength : recordLength);
    // Output empties the file only after the open has succeeded. The channel enters the table
    // last, so the number stays free if this fails.
    if (request.mode == FileMode::Output && !channel->file.truncate()) context.raise(OpenError(path));
    table.add(number, std::move(channel));
}

void closeFile(Context& context, int16_t number) {
    if (!ChannelTable::of(context).close(number)) context.raise(Error::BadFileNumber);
}

void resetFiles(Context& context) {
    if (!ChannelTable::of(context).CloseAllChannels()) context.raise(Error::BadFileNumber);
}

int16_t freeFile(Context& context) {
    const ChannelTable& table = ChannelTable::of(context);
    for (int16_t number = ChannelTable::kFirstNumber; number <= ChannelTable::kLastNumber; ++number) {
        if (!table.find(number)) return number;
    }
    return 0;
}

bool eof(Context& context, int16_t number) {
    FileChannel& channel = ChannelOf(context, number);
    if (channel.writesText()) context.raise(Error::BadFileMode);
    // Without a reader the position alone tells, and one beyond the end counts as the end.
    if (!channel.reader) return channel.position() >= channel.file.size();
    channel.reader->refresh();
    return channel.reader->atEnd(context);
}

int32_t lof(Context& context, int16_t number) {
    return AsLong(context, ChannelOf(context, number).file.size());
}

int32_t loc(Context& context, int16_t number) {
    constexpr int64_t kTextBlock = 128;
    const FileChannel& channel = ChannelOf(context, number);
    // In a text file position 300 gives 2, the whole blocks of 128. In a Random file with records
    // of 512, position 1024 gives 2 as well.
    return AsLong(context, channel.position() / (channel.holdsRecords() ? channel.unit() : kTextBlock));
}

int32_t seekPosition(Context& context, int16_t number) {
    const FileChannel& channel = ChannelOf(context, number);
    // The inverse of seekTo: position 1024 with records of 512 is record 3. Within a record the
    // division rounds down to that record.
    return AsLong(context, channel.position() / channel.unit() + 1);
}

void seekTo(Context& context, int16_t number, int32_t position) {
    FileChannel& channel = ChannelOf(context, number);
    // Widened before the subtraction, so that the smallest int32_t does not overflow.
    channel.seek(OffsetOf(context, channel, int64_t{position} - 1));
}

int16_t fileAttr(Context& context, int16_t number, int16_t kind) {
    enum Kind { kMode = 1, kDescriptor = 2 };
    enum ModeCode : int16_t { kOther = 0, kInput = 1, kOutput = 2, kAppend = 8 };

    const FileChannel& channel = ChannelOf(context, number);
    if (kind == kDescriptor) {
        // The result has 16 bits, so a larger descriptor is an error rather than a wrong number.
        if (channel.file.descriptor() > INT16_MAX) context.raise(Error::Overflow);
        return static_cast<int16_t>(channel.file.descriptor());
    }
    if (kind != kMode) context.raise(Error::InvalidProcedureCall);
    switch (channel.mode) {
        case FileMode::Input: return kInput;
        case FileMode::Output: return kOutput;
        case FileMode::Append: return kAppend;
        default: return kOther;
    }
}

void fileLock(Context& context, int16_t flags, int32_t last, int32_t first, int16_t number) {
    enum Flag { kNoFirst = 1, kNoLast = 2, kLocks = 4 };

    FileChannel& channel = ChannelOf(context, number);
    const bool hasFirst = (flags & kNoFirst) == 0;
    const bool hasLast = (flags & kNoLast) == 0;
    const int64_t start = hasFirst ? OffsetOf(context, channel, int64_t{first} - 1) : 0;
    // The end is exclusive: the offset behind `last`. With records of 512, first 3 alone locks
    // bytes 1024 to 1535, and last 4 alone locks 0 to 2047. With neither, the range reaches from 0
    // to the largest offset a script can name.
    const int64_t end = hasFirst || hasLast ? OffsetOf(context, channel, hasLast ? last : first) : INT32_MAX;
    if (end < start) context.raise(Error::BadRecordNumber);

    const platform::ByteRange range{start, end - start};
    const bool granted = (flags & kLocks) != 0 ? channel.file.lock(range) : channel.file.unlock(range);
    if (!granted) context.raise(Error::PermissionDenied);
}

}  // namespace kx::runtime
