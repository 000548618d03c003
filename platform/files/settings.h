// INI files under $XDG_CONFIG_HOME/kx/. Keys and values stand in the file as they are, with no escaping, and a save
// keeps the lines it does not understand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::platform {

/// The file that holds the [intl] and [drives] sections.
inline constexpr std::string_view kSystemSettingsName = "win.ini";

class Settings {
public:
    /// Reads a settings file; a missing one is empty. A name without a folder lies in the settings folder.
    static Settings Load(std::string_view name);

    /// A value without the blanks around it, and then without one pair of quotes around it. Names ignore case.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;

    /// The decimal number that a value starts with (0 when it has none), or `fallback` when the key is missing.
    int getNumber(std::string_view section, std::string_view key, int fallback) const;

    /// Sets a value so that `get` gives it back, except that a line end in it becomes a blank.
    void set(std::string_view section, std::string_view key, std::string_view value);
    void remove(std::string_view section, std::string_view key);

    /// Writes the file back, making its folder if need be.
    bool save() const;

private:
    struct Place {
        std::optional<size_t> line;        ///< The key's line.
        std::optional<size_t> sectionEnd;  ///< The line after the section's last that is not empty.
    };
    Place find(std::string_view section, std::string_view key) const;

    std::string path_;
    std::vector<std::string> lines_;
};

}  // namespace kx::platform
