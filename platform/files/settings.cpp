/*
 * Keeps a settings file in memory as its plain lines and works on them directly, with no parsed
 * form beside them. Reading, setting and removing a value all go through one search that yields
 * the key's line and the place where a new key would go. Changes stay in memory until they are
 * saved, and two objects loaded from the same file do not see each other's.
 */
#include "platform/files/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "platform/files/paths.h"
#include "platform/files/whole_file.h"
#include "platform/text/code_page.h"

namespace kx::platform {

namespace {

/// Empty when the environment names no home, so that nothing is read from or saved to some other place.
std::string SettingsPath(std::string_view name) {
    // A folder here includes a bare drive, as in "D:x.ini". Resolving one may load the system
    // settings through DriveRoot, which ends there because that name has no folder.
    if (!DirectoryOf(name).empty()) return ResolveHostPath(name).text;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (config && *config == '/') return std::string{config}.append("/kx/").append(name);
    return home ? std::string{home}.append("/.config/kx/").append(name) : "";
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    return first == text.npos ? std::string_view{} : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsQuoted(std::string_view text) {
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

}  // namespace

Settings Settings::Load(std::string_view name) {
    Settings settings;
    settings.path_ = SettingsPath(name);
    const std::string bytes = ReadWholeFile(settings.path_).value_or("");
    for (std::string_view rest = bytes; !rest.empty();) {
        std::string_view line = rest.substr(0, rest.find('\n'));
        // The 1 covers the line end, which the last line may lack. A final line end adds no empty
        // line, so repeated loading and saving does not make the file grow.
        rest.remove_prefix(std::min(line.size() + 1, rest.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        settings.lines_.emplace_back(line);
    }
    return settings;
}

Settings::Place Settings::find(std::string_view section, std::string_view key) const {
    Place place;
    bool inSection = false;
    for (size_t number = 0; number < lines_.size(); ++number) {
        const std::string_view line = Trimmed(lines_[number]);
        // For "[intl]" the bracket is at 5, so 4 characters are taken from index 1. With no "]"
        // the count is huge and substr takes the rest of the line.
        if (line.starts_with('[')) inSection = EqualsIgnoringCase(Trimmed(line.substr(1, line.find(']') - 1)), section);
        if (!inSection || line.empty()) continue;
        // The header itself counts, so a section without keys has an end too. Empty lines do not,
        // so a new key lands above the gap before the next section.
        place.sectionEnd = number + 1;
        const size_t equals = line.find('=');
        if (!place.line && equals != line.npos && EqualsIgnoringCase(Trimmed(line.substr(0, equals)), key))
            place.line = number;
    }
    return place;
}

std::optional<std::string> Settings::get(std::string_view section, std::string_view key) const {
    const auto number = find(section, key).line;
    if (!number) return std::nullopt;
    const std::string_view line = lines_[*number];
    const std::string_view value = Trimmed(line.substr(line.find('=') + 1));
    return std::string{IsQuoted(value) ? value.substr(1, value.size() - 2) : value};
}

int Settings::getNumber(std::string_view section, std::string_view key, int fallback) const {
    const auto value = get(section, key);
    if (!value) return fallback;
    int number = 0;
    // "12px" gives 12. When no number can be read, or it does not fit an int, from_chars leaves
    // the 0 in place.
    std::from_chars(value->data(), value->data() + value->size(), number);
    return number;
}

void Settings::set(std::string_view section, std::string_view key, std::string_view value) {
    std::string text{value};
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    // get strips the outer blanks and one pair of quotes, so a value that has either gets an extra
    // pair: "a" with its quotes is stored as ""a"" and comes back whole.
    if (IsQuoted(text) || Trimmed(text).size() != text.size()) text = '"' + text + '"';
    std::string line = std::string{key} + '=' + text;

    const Place place = find(section, key);
    if (place.line) {
        lines_[*place.line] = std::move(line);
    } else if (place.sectionEnd) {
        lines_.insert(lines_.begin() + *place.sectionEnd, std::move(line));
    } else {
        if (!lines_.empty()) lines_.emplace_back();
        lines_.push_back('[' + std::string{section} + ']');
        lines_.push_back(std::move(line));
    }
}

void Settings::remove(std::string_view section, std::string_view key) {
    if (const auto number = find(section, key).line) lines_.erase(lines_.begin() + *number);
}

bool Settings::save() const {
    if (path_.empty()) return false;
    // Starts at 1 to pass the leading '/', then makes each parent in turn. mkdir fails for those
    // that exist, so its result is not looked at.
    for (size_t slash = path_.find('/', 1); slash != path_.npos; slash = path_.find('/', slash + 1)) {
        mkdir(path_.substr(0, slash).c_str(), 0700);
    }
    std::string bytes;
    for (const std::string& line : lines_) bytes.append(line).append("\n");
    return !ReplaceFile(path_, bytes);
}

}  // namespace kx::platform
