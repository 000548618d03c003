// Splitting, joining and searching for the names of script files.
#include "engine/core/modules/path_search.h"

#include <kx/file_system.h>

#include <climits>

#include "platform/files/directory_search.h"
#include "platform/files/paths.h"
#include "platform/text/code_page.h"

namespace kx {

namespace {

// A part of exactly `longest` characters still passes. SplitPath takes off a leading drive first,
// so a colon left here is misplaced, and a NUL would end the path early for C calls.
bool IsBadPart(std::string_view part, size_t longest) {
    return part.size() > longest || part.find(':') != part.npos || part.find('\0') != part.npos;
}

/// The path under which the file exists in the directory of `parts`.
std::optional<std::string> Probe(PathParts parts, std::span<const char* const> defaultExtensions) {
    // The loop overwrites parts.extension, so `own` points into a copy.
    const std::string ownExtension = parts.extension;
    const char* const own[] = {ownExtension.c_str()};
    // An extension in the name rules out the defaults: "a.txt" is tried once, while "a" is tried
    // with each default in order, a null one standing for none.
    for (const char* extension : ownExtension.empty() ? defaultExtensions : own) {
        parts.extension = extension != nullptr ? extension : "";
        if (std::string path = JoinPath(parts); FindOrdinaryFile(path)) return path;
    }
    return std::nullopt;
}

// A name with a drive or directory is looked for only there, whatever the flags. Otherwise the
// current directory comes before the list, and the first hit wins.
std::optional<std::string> Search(uint16_t flags, std::string_view directories, PathParts parts,
                                  std::span<const char* const> extensions) {
    if (parts.drive != '\0' || !parts.directory.empty()) return Probe(parts, extensions);
    if ((flags & MOX_SEARCH_CURRENT_DIRECTORY) != 0) {
        if (std::optional<std::string> path = Probe(parts, extensions)) return path;
    }
    while ((flags & MOX_SEARCH_LIST) != 0 && !directories.empty()) {
        const size_t end = directories.find(';');
        parts.directory = directories.substr(0, end);
        // After the last entry `end` is npos, so the whole remainder goes and the loop ends.
        directories.remove_prefix(end != directories.npos ? end + 1 : directories.size());
        // In "A;;B" the middle entry is skipped, since an empty directory would mean the current
        // one, which has its own flag.
        if (parts.directory.empty()) continue;
        if (std::optional<std::string> path = Probe(parts, extensions)) return path;
    }
    return std::nullopt;
}

}  // namespace

// "c:dir/a.b.txt" gives drive C, directory "dir/", name "a.b" and extension "txt". Faults are
// collected, not raised, so the caller must check them.
PathParts SplitPath(std::string_view path) {
    PathParts parts;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = platform::ToUpper(path[0]);
        if (!platform::IsAsciiLetter(parts.drive)) parts.faults |= PathParts::kBadDrive;
        path.remove_prefix(2);
    }
    // Without a separator, npos + 1 wraps to 0 and the directory is empty.
    parts.directory = path.substr(0, path.find_last_of("/\\") + 1);
    const std::string_view file = path.substr(parts.directory.size());
    const size_t dot = file.rfind('.');
    parts.name = file.substr(0, dot);
    if (dot != file.npos) parts.extension = file.substr(dot + 1);

    if (IsBadPart(parts.directory, PATH_MAX - 1)) parts.faults |= PathParts::kBadDirectory;
    // The whole file name is measured too: a name of 200 and an extension of 100 each fit in 255,
    // but not together with their dot.
    if (IsBadPart(parts.name, NAME_MAX) || file.size() > NAME_MAX) parts.faults |= PathParts::kBadName;
    if (IsBadPart(parts.extension, NAME_MAX)) parts.faults |= PathParts::kBadExtension;
    return parts;
}

// The braces make a string of two characters; parentheses would take the drive letter as a count.
std::string JoinPath(const PathParts& parts) {
    std::string path = parts.drive != '\0' ? std::string{parts.drive, ':'} : std::string{};
    path += parts.directory;
    // Directories from a search list may lack the last separator that SplitPath keeps.
    if (!path.empty() && !platform::IsSeparator(path.back())) path += '\\';
    path += parts.name;
    if (!parts.extension.empty()) path += '.' + parts.extension;
    return path;
}

// `fullPath` is left alone on failure.
Error MakeFullPath(std::string_view path, std::string& fullPath) {
    platform::NativePath resolved = platform::ResolveFullHostPath(path);
    if (!resolved) return Error::FileNotFound;
    fullPath = std::move(resolved.text);
    return Error::None;
}

std::optional<std::string> FindOrdinaryFile(std::string_view path) {
    // Only wildcards in the last part of the path start a directory search.
    if (platform::HasWildcards(platform::FileNameOf(path))) {
        const std::optional<platform::DirectoryEntry> entry =
            platform::DirectorySearch{platform::ToUtf8(path), 0, platform::ScriptEncoding::Utf8}.next();
        return entry ? std::optional{entry->path} : std::nullopt;
    }
    const platform::NativePath resolved = platform::ResolveHostPath(path);
    const std::optional<platform::FileStatus> status = resolved ? platform::StatusOf(resolved.text) : std::nullopt;
    if (!status || (status->attributes & platform::attribute::kDirectory) != 0) return std::nullopt;
    return resolved.text;
}

Error SearchPath(uint16_t flags, std::string_view directories, std::string_view name,
                 std::span<const char* const> extensions, std::string& fullPath) {
    const PathParts parts = SplitPath(name);
    // Faulty names are refused before the file system is touched.
    if (parts.faults != 0) return Error::BadFileName;
    const std::optional<std::string> path = Search(flags, directories, parts, extensions);
    return path ? MakeFullPath(*path, fullPath) : Error::FileNotFound;
}

}  // namespace kx
