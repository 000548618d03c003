/*
 * Reads a regular file through one descriptor, and replaces a file by way of a temporary one. A
 * replacement runs in order: the constructor resolves the target and makes the temporary file, the
 * caller writes to it, and `commit` renames it. A failure in the constructor is kept in
 * `creationError_` and comes out of `commit`. While `temporary_` holds a name, the destructor
 * deletes that file.
 */
#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace kx::platform {

namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// realpath fails when the target does not exist yet, and the path is then used as given.
std::string FollowLinks(const std::string& path) {
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? real : path;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::string_view signature) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    const Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat status;
    if (!file || fstat(file.get(), &status) != 0) return std::nullopt;
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return std::nullopt;
    }
    std::string start(signature.size(), '\0');
    // A two-byte file AB against the signature ABCD leaves AB and two zero bytes here, so it
    // counts as different. pread leaves the position at 0 for readToEnd.
    if (!start.empty() && pread(file.get(), start.data(), start.size(), 0) >= 0 && start != signature) return "";
    return file.readToEnd();
}

bool IsWritable(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IWUSR) && access(path.c_str(), W_OK) == 0;
}

FileReplacement::FileReplacement(const std::string& target) : target_(FollowLinks(target)) {
    struct stat old;
    const bool exists = stat(target_.c_str(), &old) == 0;
    if (exists && !(S_ISREG(old.st_mode) && IsWritable(target_))) {
        creationError_ = std::make_error_code(std::errc::permission_denied);
        return;
    }

    // For /a/b.txt the stem is /a/.kx-, the process number and a dash, in the target's directory
    // because rename cannot cross file systems. Without a slash, npos + 1 is 0 and the directory
    // part is empty.
    const std::string stem = target_.substr(0, target_.rfind('/') + 1) + ".kx-" + std::to_string(getpid()) + '-';
    for (int attempt = 0; !file_; ++attempt) {
        std::string name = stem + std::to_string(attempt);
        file_ = Descriptor{open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666)};
        if (file_) {
            temporary_ = std::move(name);
        } else if (errno != EEXIST) {
            creationError_ = LastError();
            return;
        }
    }
    if (exists) {
        // Only root may give a file away; anyone else becomes the owner, as after a save by any editor.
        [[maybe_unused]] const int refused = fchown(file_.get(), old.st_uid, old.st_gid);
        // The mode comes after the owner, since a change of owner can clear the set-user-ID bit.
        fchmod(file_.get(), old.st_mode & 07777);
    }
}

FileReplacement::~FileReplacement() {
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

std::error_code FileReplacement::commit(ModificationTime time) {
    if (creationError_) return creationError_;
    if (struct stat old; time == ModificationTime::Keep && stat(target_.c_str(), &old) == 0) {
        const timespec times[] = {old.st_atim, old.st_mtim};
        futimens(file_.get(), times);
    }
    // The data must be on disk before the name points to it, or a crash could leave an empty
    // target.
    if (fsync(file_.get()) != 0 || !file_.close() || rename(temporary_.c_str(), target_.c_str()) != 0)
        return LastError();
    temporary_.clear();
    return {};
}

std::error_code ReplaceFile(const std::string& path, std::string_view bytes, ModificationTime time) {
    FileReplacement replacement{path};
    if (replacement.file() && !replacement.file().writeAll(bytes)) return LastError();
    return replacement.commit(time);
}

}  // namespace kx::platform
