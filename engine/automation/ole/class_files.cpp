/*
 * Finds the installed automation classes by reading the "Class" section of the .ini files in the
 * kx/classes folders under the XDG data directories. A lookup by ProgID, CLSID or extension builds
 * the whole list anew and takes the first match, so a file added while the program runs is seen by
 * the next lookup. The order of the list therefore decides between duplicates: the user's folder
 * comes before the system's, and file names are sorted within a folder.
 */
#include "engine/automation/ole/class_files.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/automation/ole/guid_text.h"
#include "platform/files/settings.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx::automation {
namespace {

// The items are views into `list`, which must outlive them. "a;b;" gives "a" and "b", while ";a"
// gives an empty item first.
std::vector<std::string_view> Split(std::string_view list, char separator) {
    std::vector<std::string_view> items;
    while (!list.empty()) {
        items.push_back(list.substr(0, list.find(separator)));
        // The last item has no separator after it, and without the min the removal would go past
        // the end.
        list.remove_prefix(std::min(items.back().size() + 1, list.size()));
    }
    return items;
}

std::string Variable(const char* name, const std::string& fallback) {
    const char* const value = std::getenv(name);
    // A variable that is set but empty counts as not set.
    return value && *value ? value : fallback;
}

std::vector<std::string> ClassFolders() {
    const std::string all = Variable("XDG_DATA_HOME", Variable("HOME", "") + "/.local/share") + ":" +
                            Variable("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    std::vector<std::string> folders;
    for (const std::string_view folder : Split(all, ':')) {
        // A relative one would let the current directory name code to load.
        if (folder.starts_with('/')) folders.push_back(std::string{folder} + "/kx/classes/");
    }
    return folders;
}

std::vector<std::string> ClassFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    const auto close = [](DIR* directory) { closedir(directory); };
    // A folder that cannot be opened gives a null pointer, for which the deleter is not called,
    // and so an empty list.
    const std::unique_ptr<DIR, decltype(close)> directory{opendir(folder.c_str())};
    while (const dirent* entry = directory ? readdir(directory.get()) : nullptr) {
        if (std::string_view{entry->d_name}.ends_with(".ini")) names.emplace_back(entry->d_name);
    }
    // readdir promises no order, and the first match wins, so without sorting the choice between
    // duplicates could differ between machines.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<InstalledClass> ReadClassFile(const std::string& folder, const std::string& name) {
    const auto file = platform::Settings::Load(folder + name);
    const auto value = [&](std::string_view key) { return file.get("Class", key).value_or(""); };
    const auto id = ParseGuid(value("CLSID"));
    // The CLSID is the one key that a file must have; the others become empty texts when they are
    // missing.
    if (!id) return std::nullopt;

    std::string library = value("Library");
    // A relative library is looked for beside its .ini file: "libx.so" becomes
    // "/usr/share/kx/classes/libx.so". The folder already ends in a slash.
    if (!library.empty() && !library.starts_with('/')) library = folder + library;
    return InstalledClass{*id, value("ProgID"), value("Extensions"), library, value("BusName")};
}

template <class Predicate>
std::optional<InstalledClass> FindClass(Predicate matches) {
    for (InstalledClass& installed : InstalledClasses()) {
        if (matches(installed)) return std::move(installed);
    }
    return std::nullopt;
}

bool IsSameName(std::string_view written, std::string_view installed) {
    // An empty name matches nothing. Otherwise it would find the first class whose file gives no
    // ProgID.
    return !written.empty() && platform::EqualsIgnoringCase(platform::FromUtf8(written), platform::FromUtf8(installed));
}

}  // namespace

std::vector<InstalledClass> InstalledClasses() {
    std::vector<InstalledClass> classes;
    for (const std::string& folder : ClassFolders()) {
        for (const std::string& name : ClassFilesIn(folder)) {
            if (auto installed = ReadClassFile(folder, name)) classes.push_back(std::move(*installed));
        }
    }
    return classes;
}

std::optional<InstalledClass> FindClassByProgId(std::string_view progId) {
    return FindClass([&](const InstalledClass& installed) { return IsSameName(progId, installed.progId); });
}

std::optional<InstalledClass> FindClassById(const GUID& id) {
    return FindClass([&](const InstalledClass& installed) { return KXSAMEGUID(&installed.id, &id) != 0; });
}

std::optional<InstalledClass> FindClassByExtension(std::string_view extension) {
    return FindClass([&](const InstalledClass& installed) {
        // Entries are compared whole apart from case, so a dot or a space in the file's list has
        // to be in `extension` too.
        const auto listed = Split(installed.extensions, ';');
        return std::any_of(listed.begin(), listed.end(), [&](auto each) { return IsSameName(extension, each); });
    });
}

}  // namespace kx::automation
