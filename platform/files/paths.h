// The one place where a path that a script or host wrote becomes a path of this system, and back.
//
// In a written path `\` and `/` both separate, and each component is looked up exactly, then ignoring case. `C:` is the
// root; other drives come from [drives] of win.ini. A leading `\` is the current drive's root, a leading `/` always the
// real one. A native path is UTF-8 with `/`, and is itself a valid written path. Nothing here ever cuts a path short.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/utf8.h"

namespace kx::platform {

enum class PathError {
    None,
    BadName,  ///< It holds a NUL, or it or a component is too long.
    Unnamed,  ///< It holds kUnknownCharacter in Windows-1252, which stands for a character that no name can be told by.
    NoSuchDrive,
};

struct NativePath {
    std::string text;
    PathError error = PathError::None;

    explicit operator bool() const { return error == PathError::None; }
    const char* c_str() const { return text.c_str(); }
};

constexpr bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

/// Whether the path starts with a letter and a colon.
bool HasDrive(std::string_view path);

/// What follows the last separator or the drive, and everything before that (with the separator).
std::string_view FileNameOf(std::string_view path);
std::string_view DirectoryOf(std::string_view path);

/// The path without the last dot of its file name and what follows it; and what follows that dot.
std::string_view WithoutExtension(std::string_view path);
std::string_view ExtensionOf(std::string_view path);

/// The entry of a native folder (empty, or ending in '/') that a native name means: itself if it exists, else one that
/// differs only in case (the least of several), else the name as it is.
std::string FindEntry(const std::string& folder, std::string name);

/// The native path of a path that a module in `encoding` wrote, each name as ToNativeName sends it: bytes from a
/// module in UTF-8, converted from one in Windows-1252. Components that do not exist stay as they were written. There
/// is no default: a script's text must say its module's encoding, and a host's path goes through ResolveHostPath.
NativePath ResolvePath(std::string_view written, ScriptEncoding encoding);

/// As `ResolvePath`, but from the root and without "." and ".." components.
NativePath ResolveFullPath(std::string_view written, ScriptEncoding encoding);

/// A path that a host or an editor wrote, which may be UTF-8 or the code page: read as ToUtf8 reads it, each
/// well-formed sequence of UTF-8 as itself and each other byte as its character of the code page.
NativePath ResolveHostPath(std::string_view written);
NativePath ResolveFullHostPath(std::string_view written);

/// A path that a module in `encoding` wrote, for what takes a host's paths (the file-system hooks, which a host may
/// replace): in UTF-8, so that a host reads it as the script meant it. Nothing for a path that no UTF-8 spells as the
/// module means it: one of a module in UTF-8 that is not well-formed UTF-8 (its stray bytes would read as characters
/// of the code page, and name another file), and one of a module in Windows-1252 that holds a character the code page
/// lacks, which names no file.
std::optional<std::string> ToHostPath(std::string_view written, ScriptEncoding encoding);

/// An absolute native path as a script expects to see it on `drive`: `C:\home\ann`. Each name is spelt as text from
/// outside is in `encoding`: a path goes out a name at a time, so each comes in on its own.
std::string ToScriptPath(std::string_view native, char drive, ScriptEncoding encoding);

/// The native folder of a drive letter, in either case; nothing for a drive that does not exist.
std::optional<std::string> DriveRoot(char drive);

/// The current drive's letter, in upper case. The process's working directory is that drive's current directory.
char CurrentDrive();
bool ChangeDrive(char drive);

/// The native current directory of a drive; nothing when the drive or its directory is gone.
std::optional<std::string> CurrentDirectory(char drive);

/// Changes the current directory of the drive that the path names, leaving the current drive as it is.
bool ChangeDirectory(std::string_view written, ScriptEncoding encoding);

}  // namespace kx::platform
