// A file that is read or written in small pieces through an instance's file-system hooks, with a buffer between.
// The first transfer decides whether it reads or writes; an error is remembered until the file is closed.
#pragma once

#include <kx/file_system.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/values/errors.h"

/// What a host's handle of a buffered file points to; always a kx::BufferedFile.
struct _TAGHMOXFSFILE {};

namespace kx {

class FileSystem;
class Instance;

/// Closes itself when it is destroyed. Whoever writes calls `close` to learn whether the data arrived.
class BufferedFile : public _TAGHMOXFSFILE {
public:
    static constexpr size_t kBufferSize = 2048;

    explicit BufferedFile(Instance& instance);
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;
    ~BufferedFile();

    /// False on failure. A file that was open is closed first. A hook that fails for want of memory says so by errno
    /// ENOMEM, and then openFailure gives 7.
    [[nodiscard]] bool open(const char* path, uint16_t mode = MOX_OPEN_READ | MOX_SHARE_DENY_WRITE);
    [[nodiscard]] bool create(const char* path, uint16_t attribute = 0, uint32_t expectedSize = 0);

    /// 52 when the file is not open, -1 when written data was lost, else the close hook's result.
    Error close();

    /// How many bytes were transferred: fewer than `count` at the end of the file and after an error.
    size_t read(void* destination, size_t count);
    size_t write(const void* source, size_t count);

    /// The new position, or -1.
    int32_t seek(int32_t offset, int16_t origin = MOX_SEEK_START);

    bool isOpen() const { return handle_ != MOX_NO_FILE; }
    bool atEnd() const { return atEnd_; }
    bool hasFailed() const { return failed_; }

    /// Why the last open or create failed: 7 for a lack of memory, else `otherwise`.
    Error openFailure(Error otherwise) const { return lackedMemory_ ? Error::OutOfMemory : otherwise; }

private:
    enum class Mode : uint8_t { Idle, Reading, Writing };

    bool adopt(HMOXFILE handle);
    bool enter(Mode mode);
    size_t readFromHook(std::byte* destination, size_t count);
    size_t writeToHook(const std::byte* source, size_t count);
    bool flush();
    int32_t seekWhileReading(int32_t offset, int16_t origin);

    FileSystem& fileSystem_;
    HMOXFILE handle_ = MOX_NO_FILE;
    Mode mode_ = Mode::Idle;
    bool atEnd_ = false;
    bool failed_ = false;
    bool lostData_ = false;
    bool lackedMemory_ = false;
    size_t filled_ = 0;    ///< Bytes in the buffer: read ahead, or waiting to be written.
    size_t consumed_ = 0;  ///< Of those read ahead, how many have been delivered.
    std::array<std::byte, kBufferSize> buffer_;
};

}  // namespace kx
