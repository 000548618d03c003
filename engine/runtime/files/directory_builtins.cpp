/*
 * Lists, creates, removes, renames, copies and describes files and folders for scripts. Names are
 * checked and turned into native paths, or given as patterns to a DirectorySearch; then the system
 * does the work, and its errno becomes a script error. The search of Dir is the only state held
 * here between calls: dirFirst replaces it, dirNext moves it on and drops it at the end.
 * Attributes, dates and lengths all come from the first match that StatusOfFirst finds.
 */
#include "engine/runtime/files/directory_builtins.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "engine/core/instance/incoming_text.h"
#include "engine/core/instance/thread.h"
#include "engine/runtime/files/file_channel.h"
#include "engine/runtime/files/file_names.h"
#include "engine/runtime/files/find_record.h"
#include "engine/runtime/text/scanning.h"
#include "platform/files/directory_search.h"
#include "platform/files/paths.h"
#include "platform/text/utf8.h"

namespace kx::runtime {
namespace {

using platform::DirectorySearch;
using platform::SharedFile;
namespace attribute = platform::attribute;

// No attribute bits, so hidden and system files and folders are not asked for. Read-only files can
// still turn up, which is why killFiles tests for them.
constexpr uint8_t kOrdinaryFiles = 0;

struct DirState {
    std::optional<DirectorySearch> search;  ///< None before the first Dir, and after the last name.
};

// A dialog function runs on a thread of its own. Climbing to the thread that owns the outermost
// dialog lets the function and the script that opened the dialog continue one and the same Dir
// search.
DirState& DirStateOf(moxThread& thread) {
    moxThread* outermost = &thread;
    while (outermost->servedDialog) outermost = &outermost->servedDialog->ownerThread();
    return outermost->attached<DirState>();
}

/// The native path of a name that is to lead to a file.
std::string PathOfFile(Context& context, std::string_view name) {
    if (name.empty()) RaiseForName(context, Error::FileNotFound, name);
    return NativePathOf(context, name, Error::FileNotFound);
}

void RefuseWildcards(Context& context, std::string_view name, Error error = Error::BadFileName) {
    if (platform::HasWildcards(name)) context.raise(error);
}

platform::FileStatus StatusOfFirst(Context& context, std::string_view pattern, uint8_t attributes) {
    // Called for its checks alone: an empty or unusable name raises here, before the search, which
    // takes the pattern itself.
    PathOfFile(context, pattern);
    const auto entry = DirectorySearch(pattern, attributes, RunningEncoding(context)).next();
    if (!entry) RaiseForName(context, Error::FileNotFound, pattern);
    return entry->status;
}

/// Why a folder could not be made or removed.
Error FolderError() {
    switch (errno) {
        case ENOENT:
        case ENOTDIR: return Error::PathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EEXIST:
        case ENOTEMPTY: return Error::PathFileAccess;
        case ENOSPC:
        case EDQUOT: return Error::DiskFull;
        default: return Error::OperatingSystem;
    }
}

// A plain rename would silently replace an existing target, which the flag forbids. On failure
// errno holds the reason for RenameError.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    // Some network file systems do not know the flag.
    if (!platform::StatusOf(to)) return std::rename(from.c_str(), to.c_str()) == 0;
    // Gives the fallback the same errno as the flag would, so that RenameError need not know which
    // way was taken.
    errno = EEXIST;
    return false;
}

Error RenameError(const std::string& from, const std::string& to) {
    switch (errno) {
        // ENOENT may concern either name. If both folders exist, it is the old file that is
        // missing; otherwise one of the names is bad.
        case ENOENT: return HasFolder(from) && HasFolder(to) ? Error::FileNotFound : Error::BadFileName;
        case ENOTDIR: return Error::BadFileName;
        case EEXIST:
        case ENOTEMPTY:
        case EACCES:
        case EPERM:
        case EROFS: return Error::FileAlreadyExists;
        case EXDEV: return Error::RenameAcrossDrives;
        default: return Error::OperatingSystem;
    }
}

Error CopyContents(SharedFile& source, SharedFile& destination) {
    constexpr size_t kBlockSize = 64 * 1024;
    std::vector<char> block(kBlockSize);
    for (;;) {
        const auto count = source.read(block);
        // A count of 0 is the end of the source, while no count at all is a failed read. Closing
        // is part of the copy, since some systems report a failed write only then. A source of
        // 150000 bytes, read in full blocks, takes 65536, 65536 and 18928 bytes before the 0.
        if (count == 0) return destination.close() ? Error::None : Error::DiskFull;
        if (!count || !destination.write({block.data(), *count})) return WriteError();
    }
}

}  // namespace

std::string dirFirst(moxThread& thread, std::string_view pattern, int16_t attributes) {
    std::string whole(pattern);
    // A pattern that is empty or ends in a separator lists the whole folder: "C:\DATA\" becomes
    // "C:\DATA\*.*".
    if (platform::FileNameOf(pattern).empty()) whole += "*.*";
    CheckNameAndDrive(thread, whole);
    const platform::ScriptEncoding encoding = RunningEncoding(&thread);
    // A pattern that holds a character that cannot be told matches nothing, which is no error.
    if (platform::ResolvePath(whole, encoding).error != platform::PathError::Unnamed)
        NativePathOf(thread, whole, Error::DeviceUnavailable);
    // Takes the place of a search that is still under way. The checks above raise before this, so
    // a refused pattern leaves the old search usable.
    DirStateOf(thread).search.emplace(whole, static_cast<uint8_t>(attributes), encoding);
    return dirNext(thread);
}

// With two matches the calls give both names, then an empty string. That last call drops the
// search, so a further one raises InvalidProcedureCall until dirFirst starts anew.
std::string dirNext(moxThread& thread) {
    auto& search = DirStateOf(thread).search;
    if (!search) thread.raise(Error::InvalidProcedureCall);
    if (auto entry = search->next()) return IncomingText(thread, entry->name);
    search.reset();
    return {};
}

void chDir(Context& context, std::string_view name) {
    // Two characters with a drive, such as "C:", name the drive but no folder on it.
    const bool namesNoFolder = name.empty() || name.front() == ' ' || (platform::HasDrive(name) && name.size() == 2);
    if (namesNoFolder || !platform::ChangeDirectory(name, RunningEncoding(context))) context.raise(Error::PathNotFound);
}

void chDrive(Context& context, std::string_view drive) {
    if (drive.empty()) return;
    // Only the first character counts; whatever follows it is ignored.
    if (!IsAsciiLetter(drive.front())) context.raise(Error::InvalidProcedureCall);
    if (!platform::ChangeDrive(drive.front())) context.raise(Error::DeviceUnavailable);
}

std::string curDir(Context& context, std::string_view drive) {
    // For "C:" the letters are "C". The last character is left out even without a colon, so "7"
    // passes with nothing to test and CurrentDirectory decides about it. For an empty drive size()
    // - 1 wraps to the largest size_t, which substr cuts down to the empty view, and the current
    // drive is used.
    const std::string_view letters = drive.substr(0, std::min(drive.find(':'), drive.size() - 1));
    if (!std::all_of(letters.begin(), letters.end(), IsAsciiLetter)) context.raise(Error::InvalidProcedureCall);

    const char letter = drive.empty() ? platform::CurrentDrive() : drive.front();
    const auto folder = platform::CurrentDirectory(letter);
    if (!folder) context.raise(Error::DeviceUnavailable);
    return platform::ToScriptPath(*folder, letter, RunningEncoding(context.thread()));
}

void mkDir(Context& context, std::string_view name) {
    // The process's umask takes its bits away from this.
    constexpr mode_t kNewFolderMode = 0777;
    RefuseWildcards(context, name, Error::PathNotFound);
    const std::string path = NativePathOf(context, name, Error::PathNotFound);
    if (::mkdir(path.c_str(), kNewFolderMode) != 0) context.raise(FolderError());
}

void rmDir(Context& context, std::string_view name) {
    const std::string path = NativePathOf(context, name, Error::PathNotFound);
    // The system would let us remove the folder that we stand in.
    if (platform::IdentityOf(path) == platform::IdentityOf(".")) context.raise(Error::PathNotFound);
    if (::rmdir(path.c_str()) != 0) context.raise(FolderError());
}

// Deletes as it goes, so an error at a later match leaves the earlier ones deleted. The first
// match is fetched apart because finding none at all is an error, while running out later is the
// normal end.
void killFiles(Context& context, std::string_view pattern) {
    CheckNameAndDrive(context, pattern);
    PathOfFile(context, pattern);
    DirectorySearch search(pattern, kOrdinaryFiles, RunningEncoding(context));
    auto entry = search.next();
    if (!entry) RaiseForName(context, Error::FileNotFound, pattern);

    for (; entry; entry = search.next()) {
        const auto identity = platform::IdentityOf(entry->path);
        // The system would unlink an open file without complaint, so the channels have to be asked
        // first.
        if (identity && ChannelTable::of(context).find(*identity)) context.raise(Error::FileAlreadyOpen);
        // Deleting needs no right on the file itself, so its read-only bit is ours to heed.
        if ((entry->status.attributes & attribute::kReadOnly) != 0 || ::unlink(entry->path.c_str()) != 0) {
            context.raise(Error::PathFileAccess);
        }
    }
}

void renameFile(Context& context, std::string_view oldName, std::string_view newName) {
    if (oldName.empty() || newName.empty()) context.raise(Error::PathNotFound);
    RefuseWildcards(context, oldName);
    RefuseWildcards(context, newName);
    const std::string from = NativePathOf(context, oldName, Error::BadFileName);
    std::string to = NativePathOf(context, newName, Error::BadFileName);

    // A new name that differs only in case has been looked up as the old one.
    const platform::ScriptEncoding encoding = RunningEncoding(context);
    if (platform::ResolveFullPath(oldName, encoding).text == platform::ResolveFullPath(newName, encoding).text) {
        // If "readme.txt" is to become "README.TXT", the lookup has led both names to the existing
        // file, and the rename would change nothing. So the last part of the path is spelled as
        // the new name asks.
        to.replace(to.rfind('/') + 1, to.npos, platform::ToNativeName(platform::FileNameOf(newName), encoding));
    }
    if (!RenameWithoutReplacing(from, to)) RaiseForName(context, RenameError(from, to), oldName);
}

void fileCopy(Context& context, std::string_view source, std::string_view destination) {
    // The source is opened first, so that a missing one raises before the destination is touched.
    auto from = SharedFile::Open(PathOfFile(context, source), {.read = true});
    if (!from) RaiseForName(context, Error::FileNotFound, source);
    if (destination.empty()) RaiseForName(context, Error::FileNotFound, destination);

    RefuseWildcards(context, destination, Error::PermissionDenied);
    auto to = SharedFile::Open(NativePathOf(context, destination, Error::PermissionDenied), {.write = true});
    // The order of the tests matters: if both names lead to one file, truncating it would destroy
    // the source, so the identities are compared first.
    if (!to || to->identity() == from->identity() || !to->truncate()) context.raise(Error::PermissionDenied);
    context.check(CopyContents(*from, *to));
}

int32_t getAttr(Context& context, std::string_view name) {
    RefuseWildcards(context, name);
    // Asks for hidden and system files and folders too, so that their attributes can be read;
    // fileLen and fileDateTime do not.
    return StatusOfFirst(context, name, attribute::kHidden | attribute::kSystem | attribute::kDirectory).attributes;
}

void setAttr(Context& context, std::string_view name, int32_t attributes) {
    RefuseWildcards(context, name);
    const std::string path = PathOfFile(context, name);
    // Bits that cannot be set, alone or among others, refuse the whole request before the file is
    // changed.
    if ((attributes & ~attribute::kSettable) != 0) context.raise(Error::InvalidProcedureCall);
    if (!platform::SetAttributes(path, static_cast<uint8_t>(attributes)))
        RaiseForName(context, Error::FileNotFound, name);
}

PlainVariant fileDateTime(Context& context, std::string_view name) {
    // Wildcards are not refused here, unlike in getAttr and fileLen, so a pattern gives the date
    // of its first match. A time that makes no valid date becomes 0.
    return PlainVariant::ofDate(
        BuildDate(FileTimeOf(StatusOfFirst(context, name, kOrdinaryFiles).modified)).value_or(0));
}

int32_t fileLen(Context& context, std::string_view name) {
    RefuseWildcards(context, name);
    const int64_t size = StatusOfFirst(context, name, kOrdinaryFiles).size;
    // The size has 64 bits but the script's result 32: 2147483648 bytes raise Overflow.
    if (size > INT32_MAX) context.raise(Error::Overflow);
    return static_cast<int32_t>(size);
}

}  // namespace kx::runtime
