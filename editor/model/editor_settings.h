// Everything that the editor remembers from one start to the next, in the settings file that its host names.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "editor/model/colors.h"
#include "editor/model/find.h"
#include "editor/model/texts.h"

namespace kx::editor {

/// A font as the "Font" setting spells it: thirteen numbers, and the face in quotes.
struct FontDescription {
    enum Field { Height = 0, Weight = 4, Italic = 5, Underline = 6, StrikeOut = 7, PitchAndFamily = 12, FieldCount };

    std::array<int, FieldCount> fields{};
    std::string face;

    /// Nothing unless all fourteen are there.
    static std::optional<FontDescription> Parse(std::string_view text);
    std::string format() const;

    bool operator==(const FontDescription&) const = default;
};

struct EditorSettings {
    static constexpr std::string_view kDefaultFileName = "kx.ini";
    static constexpr size_t kLongestAuthor = 45;
    static constexpr size_t kRecentFileCount = 4;
    /// Shifts from here up turn no character that can be typed into a NUL.
    static constexpr int kLeastPasswordShift = 225;

    static EditorSettings Load(std::string_view fileName);

    /// Both leave the file's other keys as they are by then. The find options are saved apart, as they change.
    bool save() const;
    bool saveSearchOptions(SearchOptions changed);

    void rememberFile(const std::string& path);

    std::string fileName;

    std::string windowPlacement;
    std::string watchPlacement;
    bool wantsWatchWindow = false;
    bool showsToolTips = true;
    std::vector<std::string> recentFiles;
    int previewPages = 0;

    std::string defaultAuthor;
    bool promptsForSummary = true;
    int passwordShift = 237;
    bool requiresDim = true;
    bool requiresSubDeclaration = true;
    bool savesBeforeRunning = true;

    int tabSize = 4;
    bool autoIndents = true;
    std::optional<FontDescription> font;  ///< None: the desktop's fixed font.
    EditorColors colors = kDefaultColors;
    bool printsLineNumbers = true;
    std::string headerFormat = EditorText(TextId::DefaultHeader);
    std::string footerFormat = EditorText(TextId::DefaultFooter);

    SearchOptions search;
};

}  // namespace kx::editor
