/*
 * Ties the members of the settings to entries of a settings file through tables of section, key
 * and member. `Load` and `save` walk the same tables, so a new row is both read and written.
 * Fonts, colours, recent files and search options have forms of their own and are handled
 * separately. `save` leaves out the search options, which `saveSearchOptions` writes, and the
 * password shift, which is only read.
 */
#include "editor/model/editor_settings.h"

#include <charconv>

#include "editor/model/characters.h"
#include "platform/files/settings.h"
#include "platform/text/code_page.h"

namespace kx::editor {
namespace {

constexpr std::string_view kMisc = "KX Misc Options";
constexpr std::string_view kCompile = "KX Compile Options";
constexpr std::string_view kRun = "KX Run Options";
constexpr std::string_view kFind = "KX Find Change Options";
constexpr std::string_view kRecent = "Recent File List";
constexpr std::string_view kGeneral = "Settings";

constexpr std::string_view kFontKey = "Font";
constexpr std::string_view kColorsKey = "KX Editor Colors";

// The pointer to member lets one row serve any `EditorSettings` object, for reading and for
// writing.
template <typename Value>
struct Entry {
    std::string_view section;
    std::string_view key;
    Value EditorSettings::*member;
};

constexpr Entry<bool> kSwitches[] = {
    {kMisc, "WatchEnabled", &EditorSettings::wantsWatchWindow},
    {kMisc, "ToolTipsEnabled", &EditorSettings::showsToolTips},
    {kMisc, "PromptForSummary", &EditorSettings::promptsForSummary},
    {kCompile, "RequireDim", &EditorSettings::requiresDim},
    {kCompile, "RequireSubDecl", &EditorSettings::requiresSubDeclaration},
    {kRun, "AutoSaveRun", &EditorSettings::savesBeforeRunning},
};

/// Spelt "TRUE" and "FALSE".
constexpr Entry<bool> kWordSwitches[] = {
    {kMisc, "AutoIndent", &EditorSettings::autoIndents},
    {kMisc, "LineNumbering", &EditorSettings::printsLineNumbers},
};

constexpr Entry<int> kNumbers[] = {
    {kMisc, "TabSize", &EditorSettings::tabSize},
    {kGeneral, "PreviewPages", &EditorSettings::previewPages},
};

constexpr Entry<std::string> kTexts[] = {
    {kMisc, "SizePos", &EditorSettings::windowPlacement},
    {kMisc, "WatchWindowSizePos", &EditorSettings::watchPlacement},
    {kMisc, "DefaultAuthor", &EditorSettings::defaultAuthor},
    {kMisc, "HeaderFormat", &EditorSettings::headerFormat},
    {kMisc, "FooterFormat", &EditorSettings::footerFormat},
};

// A table apart, because these members belong to `SearchOptions` and are not written by `save`.
constexpr std::pair<std::string_view, bool SearchOptions::*> kSearchOptions[] = {
    {"MatchPattern", &SearchOptions::usesPatterns},
    {"MatchWord", &SearchOptions::wholeWords},
    {"MatchCase", &SearchOptions::matchesCase},
    {"Wrap", &SearchOptions::wraps},
};

std::string RecentFileKey(size_t index) {
    return "File" + std::to_string(index + 1);
}

// Skips blanks even when the symbol is not there; the symbol itself goes only if found.
bool TakeSymbol(std::string_view& text, char symbol) {
    text.remove_prefix(LeadingBlanks(text));
    if (!text.starts_with(symbol)) return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

// Expects each number to be followed by a comma, and then the face in quotes. Anything missing,
// out of range or empty gives no font at all, never a half-filled one. A missing closing quote is
// tolerated: the rest is the face.
std::optional<FontDescription> FontDescription::Parse(std::string_view text) {
    FontDescription font;
    for (int& field : font.fields) {
        const auto [end, error] = std::from_chars(text.data() + LeadingBlanks(text), text.data() + text.size(), field);
        if (error != std::errc{}) return std::nullopt;
        text.remove_prefix(end - text.data());
        if (!TakeSymbol(text, ',')) return std::nullopt;
    }
    if (!TakeSymbol(text, '"')) return std::nullopt;
    font.face = text.substr(0, text.find('"'));
    if (font.face.empty()) return std::nullopt;
    return font;
}

// The last number keeps its comma too, since `Parse` demands one before the quote.
std::string FontDescription::format() const {
    std::string text;
    for (const int field : fields) text += std::to_string(field) + ',';
    return text + '"' + face + '"';
}

EditorSettings EditorSettings::Load(std::string_view fileName) {
    const auto file = platform::Settings::Load(fileName);
    // Starts from the defaults, so that an entry missing from the file can fall back on the
    // member's present value below.
    EditorSettings settings{.fileName = std::string{fileName}};
    for (const auto& [section, key, member] : kSwitches) {
        settings.*member = file.getNumber(section, key, settings.*member) != 0;
    }
    for (const auto& [section, key, member] : kWordSwitches) {
        // Anything but "FALSE" is on, and so is a missing entry, whatever the member's default.
        settings.*member = !platform::EqualsIgnoringCase(file.get(section, key).value_or(""), "FALSE");
    }
    for (const auto& [section, key, member] : kNumbers) {
        settings.*member = file.getNumber(section, key, settings.*member);
    }
    for (const auto& [section, key, member] : kTexts) {
        settings.*member = file.get(section, key).value_or(settings.*member);
    }
    // Odd numbers are on: 1 and -1 switch an option on, 0 and 2 leave it off.
    for (const auto& [key, member] : kSearchOptions) settings.search.*member = file.getNumber(kFind, key, 0) % 2 != 0;
    for (size_t i = 0; i < kRecentFileCount; ++i) {
        const std::string path = file.get(kRecent, RecentFileKey(i)).value_or("");
        // Gaps close up: with File1 and File3 present and File2 empty, the list holds two paths.
        if (!path.empty()) settings.recentFiles.push_back(path);
    }

    const int shift = file.getNumber(kMisc, "PasswordShift", 0);
    // A shift outside this range is ignored, and the default stays.
    if (shift >= kLeastPasswordShift && shift <= UINT8_MAX) settings.passwordShift = shift;
    settings.tabSize = ClampTabSize(settings.tabSize);
    // Cuts at the start of a character, so that none is split at the limit. A shorter name keeps
    // its length, as `CharacterStart` never goes past the end.
    settings.defaultAuthor.resize(
        CharacterStart(settings.defaultAuthor, kLongestAuthor, platform::ReadingOf(settings.defaultAuthor)));
    settings.font = FontDescription::Parse(file.get(kMisc, kFontKey).value_or(""));
    settings.colors = ReadEditorColors(file.get(kMisc, kColorsKey).value_or(""));
    return settings;
}

bool EditorSettings::save() const {
    // Loads the file afresh and sets only the entries known here, so that changes made to others
    // since `Load` are not overwritten with old values.
    auto file = platform::Settings::Load(fileName);
    for (const auto& [section, key, member] : kSwitches) file.set(section, key, this->*member ? "1" : "0");
    for (const auto& [section, key, member] : kWordSwitches) file.set(section, key, this->*member ? "TRUE" : "FALSE");
    for (const auto& [section, key, member] : kNumbers) file.set(section, key, std::to_string(this->*member));
    for (const auto& [section, key, member] : kTexts) file.set(section, key, this->*member);
    // Visits every possible key, not only those in use. After the list has shrunk to two, File3
    // and later would otherwise come back at the next `Load`.
    for (size_t i = 0; i < kRecentFileCount; ++i) {
        if (i < recentFiles.size()) {
            file.set(kRecent, RecentFileKey(i), recentFiles[i]);
        } else {
            file.remove(kRecent, RecentFileKey(i));
        }
    }
    file.set(kMisc, kFontKey, font ? font->format() : "");
    file.set(kMisc, kColorsKey, WriteEditorColors(colors));
    return file.save();
}

bool EditorSettings::saveSearchOptions(SearchOptions changed) {
    // Searching in the selection is never remembered, and must not count as a change in the
    // comparison below.
    changed.inSelection = false;
    if (changed == search) return true;

    auto file = platform::Settings::Load(fileName);
    for (const auto& [key, member] : kSearchOptions) {
        // Compares with the old `search`, so it must run before the assignment. An entry whose
        // option is unchanged keeps its spelling in the file.
        if (changed.*member != search.*member) file.set(kFind, key, changed.*member ? "1" : "0");
    }
    // Taken over before the file is written, so the new options hold in this object even if saving
    // fails.
    search = changed;
    return file.save();
}

void EditorSettings::rememberFile(const std::string& path) {
    recentFiles = WithNewest(path, std::move(recentFiles));
    // Removes at most one path, which is enough while the list was within the limit before, as
    // `Load` leaves it.
    if (recentFiles.size() > kRecentFileCount) recentFiles.pop_back();
}

}  // namespace kx::editor
