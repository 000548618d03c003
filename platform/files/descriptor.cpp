/*
 * Reads and writes whole contents through an owned descriptor, repeating calls that a signal
 * interrupts and continuing after partial ones.
 */
#include "platform/files/descriptor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kx::platform {

// Keeps errno, so the cause of a failure survives the cleanup on the way out.
Descriptor::~Descriptor() {
    const int earlier = errno;
    close();
    errno = earlier;
}

bool Descriptor::close() {
    // release forgets the number before closing, so it is not closed twice even if closing fails.
    return number_ < 0 || ::close(release()) == 0;
}

bool Descriptor::writeAll(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t written = TEMP_FAILURE_RETRY(::write(number_, bytes.data(), bytes.size()));
        if (written < 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

std::optional<std::string> Descriptor::readToEnd() const {
    std::string bytes;
    if (struct stat status; fstat(number_, &status) == 0) bytes.reserve(status.st_size);
    char piece[16384];
    for (;;) {
        const ssize_t count = TEMP_FAILURE_RETRY(::read(number_, piece, sizeof piece));
        if (count < 0) return std::nullopt;
        if (count == 0) return bytes;
        bytes.append(piece, count);
    }
}

}  // namespace kx::platform
