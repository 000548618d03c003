// Locks here are open-file-description locks: the classic kind never conflict within a process, and vanish when any
// descriptor of the file is closed. Share modes are shared locks on four marker bytes beyond any file's data.

#include "platform/files/shared_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace kx::platform {

namespace {

// The data range ends just before this byte, so a test for locks on data never meets a marker.
constexpr int64_t kFirstMarker = (int64_t{1} << 32) + 1;
constexpr ByteRange kData{0, kFirstMarker};
constexpr ByteRange kReads{kFirstMarker, 1};
constexpr ByteRange kWrites{kFirstMarker + 1, 1};
constexpr ByteRange kDeniesRead{kFirstMarker + 2, 1};
constexpr ByteRange kDeniesWrite{kFirstMarker + 3, 1};
constexpr ByteRange kAnyOpener{kFirstMarker, 2};

constexpr std::chrono::microseconds kLeaseTime{200};

// The fields not named become zero, which the open-file-description commands require of l_pid.
struct flock Request(short type, ByteRange range) {
    return {.l_type = type, .l_whence = SEEK_SET, .l_start = range.start, .l_len = range.length};
}

bool SetLock(int descriptor, short type, ByteRange range) {
    // To the system, no length means all the rest of the file.
    if (range.length == 0) return true;
    struct flock request = Request(type, range);
    return fcntl(descriptor, F_OFD_SETLK, &request) == 0;
}

bool Refuse(int reason) {
    errno = reason;
    return false;
}

Descriptor OpenDescriptor(const std::string& path, FileUse access) {
    constexpr mode_t kNewFileMode = 0666;
    // O_CLOEXEC matters for the locks: they last as long as any copy of the descriptor, and a
    // program started from here would otherwise inherit one.
    const auto open = [&](int flags) {
        return Descriptor{
            static_cast<int>(TEMP_FAILURE_RETRY(::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, kNewFileMode)))};
    };
    if (!access.write) return open(O_RDONLY);

    struct stat status;
    const bool exists = stat(path.c_str(), &status) == 0;
    // The owner's write bit serves as a read-only flag, tested here because a privileged process
    // could open the file for writing regardless.
    if (exists && (status.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return {};
    }
    // Only a descriptor that can read can hold the markers, so a writer takes one where it may.
    if (access.read || !exists || S_ISREG(status.st_mode)) {
        Descriptor file = open(O_RDWR | O_CREAT);
        // Only a caller that did not ask to read, and was denied just that, goes on to the
        // write-only attempt.
        if (file || access.read || errno != EACCES) return file;
    }
    return open(O_WRONLY | O_CREAT);
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

std::optional<SharedFile> SharedFile::Open(const std::string& path, FileUse access, FileUse denied) {
    SharedFile file{OpenDescriptor(path, access)};
    struct stat status;
    if (!file.descriptor_ || fstat(file.descriptor(), &status) != 0) return std::nullopt;

    file.identity_ = {status.st_dev, status.st_ino};
    file.regular_ = S_ISREG(status.st_mode);
    file.writable_ = access.write;
    if (S_ISDIR(status.st_mode) || (file.regular_ && !file.claimShare(access, denied))) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EACCES;
        return std::nullopt;
    }
    return file;
}

// Each use and each denial has its own marker, held as a shared lock so that many openers can hold
// it at once. If one opener reads and denies writing, it holds kReads and kDeniesWrite; a second
// that wants to write sets kWrites, finds kDeniesWrite held by another, and is refused.
bool SharedFile::claimShare(FileUse access, FileUse denied) const {
    const struct {
        bool wanted;
        ByteRange marker, opposed;
    } claims[] = {{access.read, kReads, kDeniesRead},
                  {access.write, kWrites, kDeniesWrite},
                  {denied.read, kDeniesRead, kReads},
                  {denied.write, kDeniesWrite, kWrites}};

    // Set before testing: of two who open at the same moment, at least one sees the other.
    for (const auto& claim : claims) {
        if (claim.wanted) SetLock(descriptor(), F_RDLCK, claim.marker);
    }
    return std::none_of(std::begin(claims), std::end(claims),
                        [this](const auto& claim) { return claim.wanted && isLockedByOther(claim.opposed); });
}

int64_t SharedFile::size() const {
    struct stat status;
    return fstat(descriptor(), &status) == 0 ? status.st_size : 0;
}

int64_t SharedFile::position() const {
    return std::max<int64_t>(lseek(descriptor(), 0, SEEK_CUR), 0);
}

void SharedFile::seek(int64_t position) const {
    lseek(descriptor(), position, SEEK_SET);
}

bool SharedFile::truncate() const {
    if (!regular_) return true;
    return isLockedByOther(kData) ? Refuse(EACCES) : ftruncate(descriptor(), 0) == 0;
}

std::optional<size_t> SharedFile::read(std::span<char> bytes) {
    if (!mayTransfer(bytes.size())) return std::nullopt;
    size_t total = 0;
    // One call may deliver less than asked, so only a count of 0 means the end. A total below the
    // requested size therefore tells the caller that the end was reached.
    while (total < bytes.size()) {
        const ssize_t count = TEMP_FAILURE_RETRY(::read(descriptor(), bytes.data() + total, bytes.size() - total));
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        total += count;
    }
    return total;
}

bool SharedFile::write(std::string_view bytes) {
    return mayTransfer(bytes.size()) && descriptor_.writeAll(bytes);
}

std::optional<size_t> SharedFile::readAhead(int64_t offset, std::span<char> bytes) const {
    // pread leaves the position alone. Other kinds of file have no offset to read at, so there the
    // bytes are consumed and `offset` is ignored.
    const ssize_t count = TEMP_FAILURE_RETRY(regular_ ? pread(descriptor(), bytes.data(), bytes.size(), offset)
                                                      : ::read(descriptor(), bytes.data(), bytes.size()));
    return count < 0 ? std::nullopt : std::optional<size_t>{count};
}

bool SharedFile::lock(ByteRange range) {
    // An empty range holds nothing, so it is neither refused nor kept.
    if (range.length == 0) return true;
    // Own locks must be compared here, because the system sees no conflict between locks of one
    // descriptor and would merge them. Ranges that only touch, such as bytes 0 to 9 and 10 to 14,
    // do not overlap.
    const auto overlaps = [range](ByteRange held) { return held.start < range.end() && range.start < held.end(); };
    if (std::any_of(locks_.begin(), locks_.end(), overlaps) || isLockedByOther(range)) return Refuse(EACCES);

    // A descriptor that only reads can only take a shared lock, which another reader may have taken meanwhile.
    if (!SetLock(descriptor(), writable_ ? F_WRLCK : F_RDLCK, range)) return false;
    // Tested again after setting: if two readers lock at the same moment, at least one sees the
    // other and steps back.
    if (!writable_ && isLockedByOther(range)) {
        SetLock(descriptor(), F_UNLCK, range);
        return Refuse(EACCES);
    }
    locks_.push_back(range);
    // Another opener may have tested the data just before this lock and still transfer on its
    // lease. Once the wait is over, any such lease has run out, so the lock binds everyone when
    // this returns.
    if (isLockedByOther(kAnyOpener)) std::this_thread::sleep_for(kLeaseTime);
    return true;
}

bool SharedFile::unlock(ByteRange range) {
    if (range.length == 0) return true;
    const auto held = std::find(locks_.begin(), locks_.end(), range);
    // The range must equal one that was locked: part of one, or two neighbours together, is
    // refused.
    if (held == locks_.end()) return Refuse(EACCES);
    locks_.erase(held);
    return SetLock(descriptor(), F_UNLCK, range);
}

bool SharedFile::isLockedByOther(ByteRange range) const {
    // Asks whether an exclusive lock would fit, which a shared one of another opener prevents as
    // well. The system answers F_UNLCK when nothing is in the way. A query that fails counts as
    // not locked.
    struct flock request = Request(F_WRLCK, range);
    return range.length > 0 && fcntl(descriptor(), F_OFD_GETLK, &request) == 0 && request.l_type != F_UNLCK;
}

// Spares a system call for each small transfer: after a test that finds no foreign lock on the
// data, transfers in the next 200 microseconds go untested. A refusal sets no lease, so the next
// transfer tests again.
SharedFile::Lease SharedFile::takeLease() {
    if (!regular_) return Lease::Held;
    const Clock::time_point now = Clock::now();
    if (now < leaseEnd_) return Lease::Held;
    if (isLockedByOther(kData)) return Lease::Refused;
    leaseEnd_ = now + kLeaseTime;
    return Lease::Renewed;
}

bool SharedFile::mayTransfer(size_t count) {
    if (takeLease() != Lease::Refused) return true;
    // A refused lease only means that some byte is locked, so the exact range decides. With bytes
    // 100 to 109 locked, 50 bytes from 0 pass, but 50 from 80 would reach 129 and are refused.
    return !isLockedByOther({position(), static_cast<int64_t>(count)}) || Refuse(EACCES);
}

}  // namespace kx::platform
