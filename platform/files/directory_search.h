// Finds the entries of a folder that match a pattern with "*" and "?".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/attributes.h"
#include "platform/text/utf8.h"

namespace kx::platform {

bool HasWildcards(std::string_view path);

/// Name and extension (what follows the last dot) are matched apart, ignoring case. So "*.*" matches every name, and
/// "*" only those without a dot. "?" is one character, or none at the end of a part.
bool MatchesPattern(std::string_view name, std::string_view pattern);

struct DirectoryEntry {
    std::string name;  ///< as the system spells it
    std::string path;  ///< native
    FileStatus status;
};

/// The names are taken when the search starts, so the folder may be changed while it goes on. They come in
/// alphabetical order, "." and ".." first. A name that is not well-formed UTF-8 is found only by a module in UTF-8, for
/// which names are bytes; for one in Windows-1252 it could be neither spelt nor given back.
class DirectorySearch {
public:
    DirectorySearch() = default;

    /// `pattern` is a path written in `encoding` with wildcards in its last component at most. Hidden entries, system
    /// entries and directories are found only when their bit is in `attributes`.
    DirectorySearch(std::string_view pattern, uint8_t attributes, ScriptEncoding encoding);

    /// Whether the folder to search in is there.
    bool hasFolder() const { return hasFolder_; }

    std::optional<DirectoryEntry> next();

    /// Passes over `name` and all that come before it.
    void skipPast(std::string_view name);

private:
    struct Name {
        std::string text;
        std::string spelt;  ///< in the code page where it can be, for matching and order
        std::string path;
    };

    void list(const std::string& folder, std::string_view pattern, bool isRoot, ScriptEncoding encoding);

    std::vector<Name> names_;  ///< those still to come, the next one last
    uint8_t attributes_ = 0;
    bool hasFolder_ = false;
};

}  // namespace kx::platform
