// The editor's search patterns. An input is a line with the pattern, a line with its replacement, and the text.
#include "editor/model/find.h"
#include "tests/fuzz/targets/targets.h"

namespace kx::fuzz {
namespace {

using namespace editor;

class NoWindow final : public LeditWindow {
    void notify(LeditNotification) override {}
    bool parentAllowsEdit() override { return true; }
    void repaintLines(int, int) override {}
    void beep() override {}
    void LeditMessageBox(const std::string&) override {}
    // Alternates, beginning with yes: yes, no, yes. Run makes a new window for each set of
    // options, so each starts from yes again.
    bool mayConvertToUtf8() override { return agrees_ = !agrees_; }
    std::optional<std::string> clipboardText() override { return std::nullopt; }
    void setClipboardText(std::string_view) override {}

    bool agrees_ = false;
};

/// Backtracking may take for ever. What matters is that the user can cancel it.
class ImpatientUser final : public SearchDialogue {
    // The first 100 questions get no and the 101st gets yes, as does every later one. Run shares
    // one user between the search and the replacement, so what the first uses up is missing from
    // the second.
    bool isCancelled() override { return --patience_ < 0; }
    Verdict verify() override { return Verdict::Change; }
    Verdict confirmTruncation(int) override { return Verdict::Change; }

    int patience_ = 100;
};

void Run(std::string_view input) {
    // The order of the two TakeLine calls matters: each takes its line off `input`, and what
    // remains is the text to load.
    const std::string_view pattern = TakeLine(input).substr(0, FindContext::kLongestText);
    FindContext context;
    context.replaceText = TakeLine(input).substr(0, FindContext::kLongestText);
    // The last set has no option on, so the same pattern is also tried without pattern syntax.
    for (const SearchOptions options : {SearchOptions{.usesPatterns = true, .matchesCase = true},
                                        {.usesPatterns = true, .wholeWords = true, .wraps = true},
                                        {}}) {
        NoWindow window;
        Ledit edit{window};
        if (context.prepare(pattern, options) != PatternError::None || !edit.load(input)) continue;
        // Taken from the edit and not from `input`, since loading may convert the text.
        const std::string before = edit.text();
        ImpatientUser user;
        FindAgain(edit, context, user);
        ReplaceMatches(edit, context, user, false);
        // A single undo has to restore the text, even if the user cancelled halfway through the
        // replacements.
        edit.undo();
        Require(edit.text() == before, "Undo takes back all the replacements");
    }
}

// The last seed nests one repeat in another and looks for a b after a long run of a's that has
// none. The ways to split the run double with each a, which is what makes the cancelling user
// necessary.
Inputs Seeds(const Inputs& /*scripts*/) {
    return {
        "^\\(Sub\\|Function\\) +\\([A-Za-z_]*\\)$\n\\2 & \\1\nSub Main\nFunction F\n",
        "\\<[^ 0-9]+\\>|x?.*y\n&&\none 2 three\n\txy",
        "\\(a*\\)*b\n\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    };
}

}  // namespace

const Target kPatternTarget{"pattern", Run, Seeds};

}  // namespace kx::fuzz
