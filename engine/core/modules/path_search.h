// The parts of a script's file name, and the default search for it along a list of directories.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/values/errors.h"

namespace kx {

struct PathParts {
    static constexpr uint16_t kBadExtension = 1;
    static constexpr uint16_t kBadName = 2;
    static constexpr uint16_t kBadDirectory = 4;
    static constexpr uint16_t kBadDrive = 8;

    char drive = '\0';      ///< In upper case; NUL for none.
    std::string directory;  ///< With its last separator.
    std::string name;
    std::string extension;  ///< What follows the last dot.
    uint16_t faults = 0;    ///< The parts that are too long, or hold a colon or a NUL.
};

PathParts SplitPath(std::string_view path);

/// A drive without a directory stands for the drive's root.
std::string JoinPath(const PathParts& parts);

/// The native path from the root; error 53 when the path makes no sense.
Error MakeFullPath(std::string_view path, std::string& fullPath);

/// The native path of the ordinary file that `path` names, or of the first that matches its wildcards.
std::optional<std::string> FindOrdinaryFile(std::string_view path);

/// What MOXSEARCHPATH does.
Error SearchPath(uint16_t flags, std::string_view directories, std::string_view name,
                 std::span<const char* const> extensions, std::string& fullPath);

}  // namespace kx
