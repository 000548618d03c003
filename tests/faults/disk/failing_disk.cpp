/*
 * Puts itself in front of write, fsync and rename through the linker's --wrap, and counts calls to
 * the three together down to the one that fails. The countdown and the failure flag are globals
 * that a test sets and clears.
 */
#include "tests/faults/disk/failing_disk.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

using kx::test::Disk;

bool FailsNow() {
    using namespace kx::test;
    // With 3 set, two calls pass and the third fails; the count then rests at 0, which lets later
    // calls through.
    if (callsUntilFailure == 0 || --callsUntilFailure != 0) return false;
    errno = ENOSPC;
    return hasFailed = true;
}

}  // namespace

// Visible: the linker holds them against the references of the shared libraries too.
extern "C" {

decltype(write) __real_write;
decltype(fsync) __real_fsync;
int __real_rename(const char* from, const char* to);

[[gnu::visibility("default")]] ssize_t __wrap_write(int file, const void* bytes, size_t count) {
    if (kx::test::hasFailed && kx::test::disk == Disk::FillsUp) {
        errno = ENOSPC;
        return -1;
    }
    if (!FailsNow()) return __real_write(file, bytes, count);
    // A write of 10 bytes stores 5 and reports a short count; a single byte cannot be halved, so
    // it fails outright.
    return kx::test::disk == Disk::FillsUp && count > 1 ? __real_write(file, bytes, count / 2) : -1;
}

[[gnu::visibility("default")]] int __wrap_fsync(int file) {
    return FailsNow() ? -1 : __real_fsync(file);
}

[[gnu::visibility("default")]] int __wrap_rename(const char* from, const char* to) {
    return FailsNow() ? -1 : __real_rename(from, to);
}
}
