// Buffered reading and writing, and the exported form of it. While reading, the hook's position is the end of what
// the buffer holds; while writing, its start. Whole multiples of the buffer's size go past it.
#include "engine/core/modules/buffered_file.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <utility>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/modules/file_system.h"

namespace kx {

namespace {

constexpr int32_t kFailure = -1;

/// As much of `count` as a hook can take in one call without the buffer.
size_t WholeBuffers(size_t count) {
    // The cap is INT32_MAX because the hooks answer with an int32_t count. A count of 5000 gives
    // 4096; 2047 gives 0, which sends the caller to the buffer.
    count = std::min<size_t>(count, INT32_MAX);
    return count - count % BufferedFile::kBufferSize;
}

}  // namespace

// The reference is used for as long as the file exists: the destructor may still flush and close
// through it.
BufferedFile::BufferedFile(Instance& instance) : fileSystem_{instance.state<FileSystem>()} {}

BufferedFile::~BufferedFile() {
    close();
}

bool BufferedFile::open(const char* path, uint16_t mode) {
    close();
    // The reset comes after `close`, whose hook may set errno, and before the opening hook.
    // Without it `adopt` could take an old ENOMEM for the cause of this failure.
    errno = 0;
    return adopt(fileSystem_.open(path, mode));
}

bool BufferedFile::create(const char* path, uint16_t attribute, uint32_t expectedSize) {
    close();
    errno = 0;
    return adopt(fileSystem_.create(path, attribute, expectedSize));
}

bool BufferedFile::adopt(HMOXFILE handle) {
    handle_ = handle;
    mode_ = Mode::Idle;
    atEnd_ = failed_ = lostData_ = false;
    lackedMemory_ = !isOpen() && errno == ENOMEM;
    filled_ = consumed_ = 0;
    return isOpen();
}

Error BufferedFile::close() {
    if (!isOpen()) return Error::BadFileNumber;
    const bool isComplete = flush();
    // The handle is given up before the hook runs, so a second close, or the destructor's, finds
    // nothing to do. The hook is called even when the flush lost data, or the handle would stay
    // open.
    const Error status = ToError(fileSystem_.close(std::exchange(handle_, MOX_NO_FILE)));
    return isComplete ? status : Error::Failed;
}

bool BufferedFile::enter(Mode mode) {
    // The first transfer fixes the direction until the next `adopt`; a seek does not reset it. The
    // two cannot mix, since `filled_` counts bytes read ahead in one and bytes still to be written
    // in the other.
    if (isOpen() && mode_ == Mode::Idle) mode_ = mode;
    if (isOpen() && mode_ == mode) return true;
    failed_ = true;
    return false;
}

size_t BufferedFile::readFromHook(std::byte* destination, size_t count) {
    const int32_t received = fileSystem_.read(handle_, destination, static_cast<uint32_t>(count));
    // Only an answer of 0 marks the end. Reading exactly 100 bytes of a 100-byte file leaves
    // `atEnd_` false; the next read sets it.
    atEnd_ |= received == 0;
    failed_ |= received < 0;
    // A hook that claims more than it was asked for must not push `filled_` beyond the buffer.
    return std::min<size_t>(std::max(received, 0), count);
}

size_t BufferedFile::read(void* destination, size_t count) {
    if (count == 0 || !enter(Mode::Reading)) return 0;
    auto* bytes = static_cast<std::byte*>(destination);
    size_t delivered = 0;
    while (delivered < count) {
        if (consumed_ == filled_) {
            consumed_ = filled_ = 0;
            // With an empty buffer, a read of 5000 takes 4096 bytes straight into the destination,
            // then fills the buffer and copies the last 904 from it. Bytes already buffered are
            // delivered first, since they come earlier in the file.
            if (const size_t direct = WholeBuffers(count - delivered)) {
                const size_t received = readFromHook(bytes + delivered, direct);
                if (received == 0) break;
                delivered += received;
                continue;
            }
            filled_ = readFromHook(buffer_.data(), kBufferSize);
            if (filled_ == 0) break;
        }
        const size_t piece = std::min(filled_ - consumed_, count - delivered);
        std::copy_n(buffer_.data() + consumed_, piece, bytes + delivered);
        consumed_ += piece;
        delivered += piece;
    }
    return delivered;
}

size_t BufferedFile::writeToHook(const std::byte* source, size_t count) {
    const int32_t answer = fileSystem_.write(handle_, source, static_cast<uint32_t>(count));
    const size_t written = std::min<size_t>(std::max(answer, 0), count);
    // A full disk shows as a short write, not as an error.
    if (written < count) failed_ = lostData_ = true;
    return written;
}

bool BufferedFile::flush() {
    // The mode is checked because bytes read ahead must not be written back. `filled_` drops to 0
    // whatever the hook answers, so no byte is sent twice.
    if (mode_ == Mode::Writing && filled_ != 0) writeToHook(buffer_.data(), std::exchange(filled_, 0));
    return !lostData_;
}

size_t BufferedFile::write(const void* source, size_t count) {
    if (count == 0 || !enter(Mode::Writing)) return 0;
    atEnd_ = false;
    const auto* bytes = static_cast<const std::byte*>(source);
    size_t taken = 0;
    while (taken < count && !lostData_) {
        // A full buffer is sent only when more bytes follow. With 100 bytes waiting, a write of
        // 5000 adds 1948, flushes, sends 2048 directly and keeps 1004. The direct way needs an
        // empty buffer, or new bytes would overtake the waiting ones.
        if (filled_ == kBufferSize) {
            flush();
        } else if (const size_t direct = WholeBuffers(count - taken); filled_ == 0 && direct != 0) {
            taken += writeToHook(bytes + taken, direct);
        } else {
            const size_t piece = std::min(kBufferSize - filled_, count - taken);
            std::copy_n(bytes + taken, piece, buffer_.data() + filled_);
            filled_ += piece;
            taken += piece;
        }
    }
    return taken;
}

int32_t BufferedFile::seek(int32_t offset, int16_t origin) {
    if (!isOpen() || origin < MOX_SEEK_START || origin > MOX_SEEK_END) return kFailure;
    atEnd_ = false;
    if (mode_ == Mode::Reading) return seekWhileReading(offset, origin);
    // Once the waiting bytes are out, the hook's position is also the caller's, so an offset from
    // the current position needs no correction.
    return flush() ? fileSystem_.seek(handle_, offset, origin) : kFailure;
}

int32_t BufferedFile::seekWhileReading(int32_t offset, int16_t origin) {
    const int32_t bufferEnd = fileSystem_.seek(handle_, 0, MOX_SEEK_CURRENT);
    if (bufferEnd < 0) return kFailure;
    // With 2048 bytes filled, 100 consumed and the hook at 2048, the buffer starts at 0 and the
    // caller stands at 100. Moving by 50 gives target 150, which only changes `consumed_`.
    const int64_t bufferStart = bufferEnd - static_cast<int64_t>(filled_);

    // Kept in 64 bits, as a position plus an offset can exceed int32_t before the range check.
    int64_t target = offset;
    if (origin == MOX_SEEK_CURRENT) target += bufferStart + static_cast<int64_t>(consumed_);
    if (origin == MOX_SEEK_END) {
        const int32_t fileEnd = fileSystem_.seek(handle_, 0, MOX_SEEK_END);
        // Finding the file's end moved the hook. It must return to the buffer's end, because a
        // target inside the buffer causes no further seek.
        if (fileEnd < 0 || fileSystem_.seek(handle_, bufferEnd, MOX_SEEK_START) < 0) return kFailure;
        target += fileEnd;
    }
    if (target < 0 || target > INT32_MAX) return kFailure;

    // A target equal to the buffer's end counts as inside: everything is then consumed, and the
    // next read continues from where the hook stands.
    if (target >= bufferStart && target <= bufferEnd) {
        consumed_ = static_cast<size_t>(target - bufferStart);
    } else {
        if (fileSystem_.seek(handle_, static_cast<int32_t>(target), MOX_SEEK_START) < 0) return kFailure;
        consumed_ = filled_ = 0;
    }
    return static_cast<int32_t>(target);
}

namespace {

/// The files that an instance's host has opened. They stay until the instance ends, so that a stale handle is safe.
class HostFiles {
public:
    /// Asks for the hooks first, so that they are still there when these files close.
    explicit HostFiles(Instance& instance) : instance_{instance} { instance.state<FileSystem>(); }

    BufferedFile& closedFile() {
        const auto found = std::find_if(files_.begin(), files_.end(), [](auto& file) { return !file.isOpen(); });
        // A deque keeps its elements in place as it grows at the end, which the handles rely on,
        // being pointers to them.
        return found != files_.end() ? *found : files_.emplace_back(instance_);
    }

private:
    Instance& instance_;
    std::deque<BufferedFile> files_;
};

template <class Opener>
HMOXFSFILE OpenForHost(HMOX handle, Opener opens) {
    if (handle == nullptr) return nullptr;
    return ExportValue<HMOXFSFILE>(nullptr, [&] {
        BufferedFile& file = Instance::fromHandle(handle)->state<HostFiles>().closedFile();
        // When the opener fails, the file remains closed, and `closedFile` can give it out again.
        return opens(file) ? &file : nullptr;
    });
}

}  // namespace

}  // namespace kx

using kx::BufferedFile;

HMOXFSFILE kx::host::entries::MOXFSOPENFILE(HMOX instance, const char* path, uint16_t mode) {
    return kx::OpenForHost(instance, [&](BufferedFile& file) { return file.open(path, mode); });
}

HMOXFSFILE kx::host::entries::MOXFSCREATFILE(HMOX instance, const char* path, uint16_t attribute,
                                             uint32_t expectedSize) {
    return kx::OpenForHost(instance, [&](BufferedFile& file) { return file.create(path, attribute, expectedSize); });
}

// A null handle gets the same answer as a file that is already closed.
MOXSTATUS kx::host::entries::MOXFSCLOSEFILE(HMOXFSFILE file) {
    return ToStatus(file != nullptr ? static_cast<BufferedFile*>(file)->close() : kx::Error::BadFileNumber);
}

int32_t kx::host::entries::MOXFSLSEEKFILE(HMOXFSFILE file, int32_t offset, int16_t origin) {
    return file != nullptr ? static_cast<BufferedFile*>(file)->seek(offset, origin) : kx::kFailure;
}

uint32_t kx::host::entries::MOXFSREADFILE(HMOXFSFILE file, void* buffer, uint32_t count) {
    return file != nullptr ? static_cast<uint32_t>(static_cast<BufferedFile*>(file)->read(buffer, count)) : 0;
}

// The count includes bytes that are only buffered, so a full disk may not show until a later
// write, seek or close.
uint32_t kx::host::entries::MOXFSWRITEFILE(HMOXFSFILE file, const void* data, uint32_t count) {
    return file != nullptr ? static_cast<uint32_t>(static_cast<BufferedFile*>(file)->write(data, count)) : 0;
}
