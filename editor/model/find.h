// Find and Replace without their dialogs: options, histories, the walk over the lines, and building a changed line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editor/model/ledit.h"
#include "editor/model/pattern.h"

namespace kx::editor {

struct SearchOptions {
    bool usesPatterns = false;
    bool wholeWords = false;
    bool matchesCase = false;
    bool wraps = false;
    bool inSelection = false;  ///< For Replace only, and never stored.

    bool operator==(const SearchOptions&) const = default;
};

struct FindContext {
    static constexpr size_t kLongestText = 127;

    SearchOptions options;
    std::optional<PatternProgram> pattern;
    std::string replaceText;
    std::vector<std::string> findHistory;  ///< The newest first.
    std::vector<std::string> replaceHistory;

    /// Takes the options and compiles the text. After an error there is no pattern.
    PatternError prepare(std::string_view findText, SearchOptions newOptions);
};

/// A history with `text` first, followed by the other entries of `listed`.
std::vector<std::string> WithNewest(const std::string& text, std::vector<std::string> listed);

std::string BuildSearchPattern(std::string_view findText, SearchOptions options);

/// What takes the place of the last match of the context's pattern in `line`.
std::string ExpandReplacement(const FindContext& context, std::string_view line);

enum class Verdict { Change, Skip, ChangeAll, Done };

/// The user's say in a search that is under way.
class SearchDialogue {
public:
    virtual bool isCancelled() = 0;
    /// About the match that is selected.
    virtual Verdict verify() = 0;
    /// `Change` keeps the cut line, `Skip` leaves the line alone. `line` counts from 1.
    virtual Verdict confirmTruncation(int line) = 0;

protected:
    ~SearchDialogue() = default;
};

bool CanFindNext(const FindContext& context);

/// Selects the next match. This and the next are false when they got through without a match.
bool FindAgain(Ledit& edit, FindContext& context, SearchDialogue& dialogue);

/// Replaces, as one step to undo.
bool ReplaceMatches(Ledit& edit, FindContext& context, SearchDialogue& dialogue, bool verifies);

}  // namespace kx::editor
