// The installed automation classes: one text file each, in kx/classes/ of the user's and the system's data folders.
// The folders are read at every search, so a class can be used as soon as it is installed.
#pragma once

#include <kx/automation.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::automation {

struct InstalledClass {
    GUID id{};
    std::string progId;
    std::string extensions;  ///< With ";" between them.
    std::string library;     ///< The native path of a server in our own process, or empty.
    std::string busName;     ///< The name of a server on the session bus, or empty.
};

/// The user's come first, and take precedence.
std::vector<InstalledClass> InstalledClasses();

// Names ignore case. They are only ever compared with what the files say, and never make a path.

std::optional<InstalledClass> FindClassByProgId(std::string_view progId);
std::optional<InstalledClass> FindClassById(const GUID& id);
std::optional<InstalledClass> FindClassByExtension(std::string_view extension);

}  // namespace kx::automation
