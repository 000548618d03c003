/*
 * Turns written paths into native ones in two steps: the start of a path picks a native folder,
 * then the remaining components are matched one by one against what is on disk. The full form
 * makes that result absolute and folds "." and ".." away as text. In the other direction, a
 * drive's root is cut off the front and the rest joined with backslashes. One process-wide record
 * holds the current drive and the folders remembered for others; the current drive's own folder is
 * the working directory itself.
 */
#include "platform/files/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <memory>

#include "platform/files/settings.h"
#include "platform/text/code_page.h"
#include "platform/text/collation.h"
#include "platform/text/utf8.h"

namespace kx::platform {

namespace {

constexpr char kRootDrive = 'C';

/// Like the working directory, these belong to the process.
struct Drives {
    char current = kRootDrive;
    // Keyed by upper-case letter. An entry for the current drive may linger, but CurrentDirectory
    // asks the system for that drive, and ChangeDrive writes the entry anew on leaving if the
    // folder can still be read.
    std::map<char, std::string> otherDirectories;
};

Drives& TheDrives() {
    static Drives drives;
    return drives;
}

// Empty components are skipped, so "/a//b/" visits "a" and "b". Callers may therefore leave a
// leading separator in place or join with a surplus one.
template <typename Visit>
void ForEachComponent(std::string_view path, std::string_view separators, Visit visit) {
    while (!path.empty()) {
        const size_t length = std::min(path.find_first_of(separators), path.size());
        if (length > 0) visit(path.substr(0, length));
        path.remove_prefix(std::min(length + 1, path.size()));
    }
}

bool Exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

// The directory is read only when the exact spelling is missing. If it cannot be read, the name
// comes back unchanged, so a path to something not yet created passes through.
std::string FindEntry(const std::string& folder, std::string name) {
    if (Exists(folder + name)) return name;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing{opendir(folder.empty() ? "." : folder.c_str()), closedir};
    if (!listing) return name;

    // A letter and its other case take as many bytes in UTF-8, and a character that the code page lacks has no case.
    // A name that is not UTF-8 is read byte by byte, and meets only one read so.
    const bool isUtf8 = IsWellFormedUtf8(name);
    std::string best;
    while (const dirent* entry = readdir(listing.get())) {
        const std::string_view candidate = entry->d_name;
        // readdir promises no order, so keeping the least match in byte order settles the answer:
        // for "readme", "README" wins over "Readme" whichever is listed first.
        if (candidate.size() != name.size() || (!best.empty() && candidate > best)) continue;
        if (IsWellFormedUtf8(candidate) == isUtf8 && SameTextIgnoringCase(candidate, name)) best = candidate;
    }
    return best.empty() ? name : best;
}

namespace {

/// The native folder at which `path` starts (empty for the working directory); takes the drive off `path`.
std::optional<std::string> TakeStart(std::string_view& path) {
    const bool hasDrive = HasDrive(path);
    const char drive = hasDrive ? ToUpper(path[0]) : CurrentDrive();
    if (hasDrive) path.remove_prefix(2);

    // Must precede the separator test below, which also accepts '/' and would lead to the current
    // drive's root. After a drive letter the two are alike: "D:/x" starts at the root of D, "D:x"
    // at its current directory.
    if (!hasDrive && path.starts_with('/')) return "/";
    if (!path.empty() && IsSeparator(path[0])) return DriveRoot(drive);
    return hasDrive ? CurrentDirectory(drive) : "";
}

}  // namespace

bool HasDrive(std::string_view path) {
    return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
}

std::string_view DirectoryOf(std::string_view path) {
    const size_t last = path.find_last_of("/\\");
    return path.substr(0, last != path.npos ? last + 1 : HasDrive(path) ? 2 : 0);
}

std::string_view FileNameOf(std::string_view path) {
    return path.substr(DirectoryOf(path).size());
}

std::string_view WithoutExtension(std::string_view path) {
    const size_t dot = FileNameOf(path).rfind('.');
    // The dot's index counts from the file name, so the folder's length is added: 4 + 1 for
    // "a.b/c.txt", giving "a.b/c".
    return dot == path.npos ? path : path.substr(0, DirectoryOf(path).size() + dot);
}

std::string_view ExtensionOf(std::string_view path) {
    // The added 1 steps over the dot. With no dot it would point past the end, where substr
    // throws, so it is held to the path's size.
    return path.substr(std::min(WithoutExtension(path).size() + 1, path.size()));
}

NativePath ResolvePath(std::string_view written, ScriptEncoding encoding) {
    if (written.size() >= PATH_MAX || written.find('\0') != written.npos) return {{}, PathError::BadName};
    if (NamesNothing(written, encoding)) return {{}, PathError::Unnamed};
    auto start = TakeStart(written);
    if (!start) return {{}, PathError::NoSuchDrive};

    std::string native = std::move(*start);
    bool fits = true;
    // Each component is converted alone: a UTF-8 folder and a name in the script's code page often meet in one path.
    ForEachComponent(written, "/\\", [&](std::string_view component) {
        if (!native.empty() && !native.ends_with('/')) native += '/';
        const std::string name = FindEntry(native, ToNativeName(component, encoding));
        fits = fits && name.size() <= NAME_MAX;
        native += name;
    });
    // The drive's folder and the conversion can make the result longer than what was written.
    // PATH_MAX counts the closing NUL, hence >=.
    if (!fits || native.size() >= PATH_MAX) return {{}, PathError::BadName};
    return {std::move(native)};
}

NativePath ResolveHostPath(std::string_view written) {
    // Read whole, as one text: a folder in UTF-8 and a name in the code page often meet in one path.
    return ResolvePath(ToUtf8(written), ScriptEncoding::Utf8);
}

NativePath ResolveFullHostPath(std::string_view written) {
    return ResolveFullPath(ToUtf8(written), ScriptEncoding::Utf8);
}

std::optional<std::string> ToHostPath(std::string_view written, ScriptEncoding encoding) {
    // A UTF-8 module's name is its bytes, and read as UTF-8 a stray byte would be some other name.
    if (encoding == ScriptEncoding::Utf8) {
        if (!IsWellFormedUtf8(written)) return std::nullopt;
        return std::string{written};
    }
    if (NamesNothing(written, encoding)) return std::nullopt;
    return ToUtf8(written, encoding);
}

NativePath ResolveFullPath(std::string_view written, ScriptEncoding encoding) {
    NativePath path = ResolvePath(written, encoding);
    if (!path) return path;
    if (!path.text.starts_with('/')) {
        const auto here = CurrentDirectory(CurrentDrive());
        if (!here) return {{}, PathError::BadName};
        path.text = *here + '/' + path.text;
    }

    std::string full;
    ForEachComponent(path.text, "/", [&](std::string_view component) {
        if (component == "..") {
            // Works on the text alone: "/a/b" becomes "/a" even where b is a link to elsewhere. At
            // the root rfind gives npos, so the erase starts at the end and removes nothing.
            full.erase(std::min(full.rfind('/'), full.size()));
        } else if (component != ".") {
            full.append("/").append(component);
        }
    });
    if (full.size() >= PATH_MAX) return {{}, PathError::BadName};
    return {full.empty() ? "/" : full};
}

std::string ToScriptPath(std::string_view native, char drive, ScriptEncoding encoding) {
    drive = ToUpper(drive);
    const std::string root = DriveRoot(drive).value_or("/");
    // The added '/' keeps out folders that merely begin alike: with D at "/mnt/d", "/mnt/d/x"
    // becomes "D:\x", while "/mnt/data/x" becomes "C:\mnt\data\x".
    if (root != "/" && (native == root || native.starts_with(root + '/'))) {
        native.remove_prefix(root.size());
    } else if (root != "/") {
        drive = kRootDrive;
    }

    std::string path{drive, ':'};
    ForEachComponent(native, "/", [&](std::string_view component) {
        path.append(1, '\\').append(IncomingText(component, encoding));
    });
    return path.size() == 2 ? path + '\\' : path;
}

std::optional<std::string> DriveRoot(char drive) {
    if (ToUpper(drive) == kRootDrive) return "/";
    if (!IsAsciiLetter(drive)) return std::nullopt;
    const Settings system = Settings::Load(kSystemSettingsName);
    auto folder = system.get("drives", std::string{drive});
    if (!folder) folder = system.get("drives", std::string{drive, ':'});

    char real[PATH_MAX];
    // realpath yields an absolute path without links or a trailing '/', the form that the prefix
    // test in ToScriptPath needs.
    if (!folder || !realpath(ToUtf8(*folder).c_str(), real) || !IsDirectory(real)) return std::nullopt;
    return real;
}

char CurrentDrive() {
    return TheDrives().current;
}

bool ChangeDrive(char drive) {
    Drives& drives = TheDrives();
    // Read before chdir, since getcwd would afterwards give the folder entered. The record changes
    // only once chdir has worked, so a failure leaves drive and directory as they were.
    const auto leaving = CurrentDirectory(drives.current);
    const auto entering = CurrentDirectory(drive);
    if (!entering || chdir(entering->c_str()) != 0) return false;
    if (leaving) drives.otherDirectories[drives.current] = *leaving;
    drives.current = ToUpper(drive);
    return true;
}

std::optional<std::string> CurrentDirectory(char drive) {
    const Drives& drives = TheDrives();
    drive = ToUpper(drive);
    if (drive == drives.current) {
        char here[PATH_MAX];
        return getcwd(here, sizeof here) ? std::optional<std::string>{here} : std::nullopt;
    }
    const auto known = drives.otherDirectories.find(drive);
    // A remembered folder that is gone gives way to the drive's root.
    return known != drives.otherDirectories.end() && IsDirectory(known->second) ? known->second : DriveRoot(drive);
}

bool ChangeDirectory(std::string_view written, ScriptEncoding encoding) {
    const NativePath folder = ResolveFullPath(written, encoding);
    if (!folder || !IsDirectory(folder.text)) return false;
    const char drive = HasDrive(written) ? ToUpper(written[0]) : CurrentDrive();
    // For a drive that is not current the folder is only remembered; the process moves there when
    // ChangeDrive enters that drive.
    if (drive == CurrentDrive()) return chdir(folder.c_str()) == 0;
    TheDrives().otherDirectories[drive] = folder.text;
    return true;
}

}  // namespace kx::platform
