/*
 * Finds and replaces text line by line in an edit control, using a compiled pattern that a context
 * keeps between calls. `prepare` builds that pattern, and without one both searches give up at
 * once. Finding starts at the caret, replacing at the anchor's column or in the selection, and
 * both walk the lines through `SearchLines` and look for matches with `MatchInPart`. The last
 * match's groups stay in the pattern, where the selecting and replacing code reads them before the
 * next search overwrites them. A dialogue can cancel the walk and settles doubtful replacements.
 */
#include "editor/model/find.h"

#include <algorithm>

#include "editor/model/characters.h"

namespace kx::editor {
namespace {

/// The columns of one line at which a match may start. It may reach beyond them.
struct SearchedPart {
    int line;
    int start;
    int end;
    bool includesEnd = true;

    // With `start` 0 and `end` 5, a match may start at 0 to 5, or at 0 to 4 without the end. An
    // excluded `end` of 0 gives -1, which leaves nothing to search.
    int lastStart() const { return includesEnd ? end : end - 1; }
};

enum class SearchMode { Selection, ToEnd, Wrap };

/// Calls `visit` for each line until it returns false, and says whether it never did.
bool SearchLines(Ledit& edit, SearchMode mode, int startColumn, const std::function<bool(SearchedPart)>& visit) {
    edit.closeTypingGroup();
    const int lastLine = edit.lineCount() - 1;
    // Copied before the walk, because `visit` may move the caret and the selection.
    LeditRange range{{edit.caret().line, startColumn}, {lastLine, edit.LEM_GETLINELENGTH(lastLine)}};
    if (mode == SearchMode::Selection) range = edit.LEM_GETSEL();

    const auto visitRange = [&](TextPosition from, TextPosition to, bool includesEnd) {
        for (int line = from.line; line <= to.line; ++line) {
            const int end = line == to.line ? to.column : edit.LEM_GETLINELENGTH(line);
            if (!visit({line, line == from.line ? from.column : 0, end, includesEnd || line != to.line})) return false;
        }
        return true;
    };
    return visitRange(range.start, range.end, true) && (mode != SearchMode::Wrap || visitRange({}, range.start, false));
}

/// Where the first match in a part starts, `kNoMatch` or `kMatchCancelled`.
int MatchInPart(const Ledit& edit, PatternProgram& pattern, SearchedPart part, SearchDialogue& dialogue) {
    if (dialogue.isCancelled()) return kMatchCancelled;
    if (part.start > part.lastStart()) return kNoMatch;
    const int found = MatchPatternInLine(pattern, {edit.LEM_GETLINE(part.line)}, part.start,
                                         part.lastStart() - part.start, [&] { return dialogue.isCancelled(); });
    // A line on which the matcher overflows counts as one without a match, so the walk goes on
    // behind it.
    return found == kMatchOverflowed ? kNoMatch : found;
}

void ShowMatch(Ledit& edit, int line, GroupSpan match) {
    edit.LEM_SHOWLINE(line, true);
    // The caret ends up behind the match, which is where the next FindAgain starts.
    edit.LEM_SETSEL({{line, match.start}, {line, match.end}});
}

// One object serves the whole walk, so that an answer of `ChangeAll` and the fact of a find carry
// over from line to line.
class Replacement {
public:
    Replacement(Ledit& edit, FindContext& context, SearchDialogue& dialogue, bool verifies)
        : edit_(edit), context_(context), dialogue_(dialogue), verifies_(verifies) {}

    bool hasFound() const { return hasFound_; }

    /// False ends the search.
    bool replaceIn(SearchedPart part) {
        int previousEnd = -1;
        for (;;) {
            const int found = MatchInPart(edit_, *context_.pattern, part, dialogue_);
            if (found < 0) return found != kMatchCancelled;

            const GroupSpan match = context_.pattern->groups[0];
            const bool isEmpty = match.start == match.end;
            part.start = match.end;
            // ".*" matches the nothing behind its own match as well, which nobody means to replace.
            if (!isEmpty || match.start != previousEnd) {
                // Set before the user is asked: a match that is then skipped still counts as
                // found.
                hasFound_ = true;
                const Verdict verdict = ask(part.line, match);
                if (verdict == Verdict::Done) return false;
                if (verdict != Verdict::Skip) {
                    // `Skip` gives up the rest of this line and goes on with the next, whereas any
                    // other refusal ends the walk.
                    if (const Verdict cut = change(part, match); cut != Verdict::Change) return cut == Verdict::Skip;
                }
            }
            // Replacing ".*" by "x" in "abc" leaves "x" with start and end at 1. The empty match
            // at 1 then equals `previousEnd` and is passed over, and the step below moves the
            // start to 2, beyond the end, which finishes the line.
            previousEnd = part.start;
            if (isEmpty) {
                part.start +=
                    std::max(LengthOf(CharacterAt(edit_.LEM_GETLINE(part.line), part.start, edit_.reading())), 1);
            }
        }
    }

private:
    Verdict ask(int line, GroupSpan match) {
        if (!verifies_) return Verdict::Change;
        ShowMatch(edit_, line, match);
        const Verdict verdict = dialogue_.verify();
        verifies_ = verdict != Verdict::ChangeAll;
        return verdict;
    }

    /// Replaces the match and makes `part` what is left to search, unless the user objects to a cut line.
    Verdict change(SearchedPart& part, GroupSpan match) {
        std::string text{edit_.LEM_GETLINE(part.line)};
        // Must come before the replacing, since the groups are offsets into the unchanged line.
        const std::string replacement = ExpandReplacement(context_, text);
        text.replace(match.start, match.end - match.start, replacement);
        if (const int limit = edit_.state().maxLineLength; LengthOf(text) > limit) {
            const Verdict verdict = dialogue_.confirmTruncation(part.line + 1);
            if (verdict != Verdict::Change) return verdict;
            text.resize(CharacterStart(text, limit, edit_.reading()));
        }
        // The search resumes behind the inserted text, so replacing "a" by "aa" comes to an end.
        part.start = match.start + LengthOf(replacement);
        if (part.end < match.end) part.includesEnd = false;
        // Keeps the same distance behind the match: with an end of 6, a match at 3 to 5 and four
        // new bytes, the start becomes 7 and the end 8. A match that reached beyond the end leaves
        // nothing, and a cut line may lower the end further.
        part.end = std::min(part.start + std::max(part.end - match.end, 0), LengthOf(text));
        edit_.rewriteLine(part.line, text, part.end);
        return Verdict::Change;
    }

    Ledit& edit_;
    FindContext& context_;
    SearchDialogue& dialogue_;
    bool verifies_;
    bool hasFound_ = false;
};

}  // namespace

PatternError FindContext::prepare(std::string_view findText, SearchOptions newOptions) {
    options = newOptions;
    const PatternError error = CompilePattern(pattern.emplace(), BuildSearchPattern(findText, options),
                                              options.matchesCase ? nullptr : &BuiltInFoldTable());
    // An empty `pattern` is what CanFindNext reports, so a failed compilation also stops repeated
    // searches. The new options stay.
    if (error != PatternError::None) pattern.reset();
    return error;
}

std::vector<std::string> WithNewest(const std::string& text, std::vector<std::string> listed) {
    // Removing the old entry first keeps the list free of duplicates: "b" with a, b, c gives b, a,
    // c. The length is not limited here.
    std::erase(listed, text);
    listed.insert(listed.begin(), text);
    return listed;
}

std::string BuildSearchPattern(std::string_view findText, SearchOptions options) {
    std::string pattern;
    for (size_t i = 0; i < findText.size(); ++i) {
        const char c = findText[i];
        if (!options.usesPatterns) {
            if (std::string_view{"$*+.?[\\]^|"}.find(c) != std::string_view::npos) pattern += '\\';
            pattern += c;
        } else if (c == '\\') {
            // Taking the backslash together with its follower keeps an escaped backslash before a
            // "t" from becoming a tab. A lone backslash at the end is doubled, and so stands for
            // itself.
            const char escaped = ++i < findText.size() ? findText[i] : '\\';
            if (escaped != 't') pattern += '\\';
            pattern += escaped == 't' ? '\t' : escaped;
        } else {
            pattern += c;
        }
    }
    return options.wholeWords ? "\\<" + pattern + "\\>" : pattern;
}

std::string ExpandReplacement(const FindContext& context, std::string_view line) {
    const std::string& format = context.replaceText;
    if (!context.options.usesPatterns) return format;

    const auto& groups = context.pattern->groups;
    const auto textOf = [&](GroupSpan span) { return line.substr(span.start, span.end - span.start); };
    std::string text;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '&') {
            text += textOf(groups[0]);
        } else if (format[i] != '\\' || i + 1 == format.size()) {
            text += format[i];
        } else if (const char c = format[++i]; c >= '1' && c <= '9' && groups[c - '0'].tookPart()) {
            // If the match is "ab" and group 2 is "b", the format "\2&" gives "bab".
            text += textOf(groups[c - '0']);
        } else {
            text += c == 't' ? '\t' : c;
        }
    }
    return text;
}

bool CanFindNext(const FindContext& context) {
    return context.pattern.has_value();
}

bool FindAgain(Ledit& edit, FindContext& context, SearchDialogue& dialogue) {
    if (!CanFindNext(context)) return false;
    PatternProgram& pattern = *context.pattern;
    const TextPosition caret = edit.caret();
    const SearchMode mode = context.options.wraps ? SearchMode::Wrap : SearchMode::ToEnd;

    return !SearchLines(edit, mode, caret.column, [&](SearchedPart part) {
        int found = MatchInPart(edit, pattern, part, dialogue);
        // Comparing with the caret first means that the groups are read only after a real match.
        if (TextPosition{part.line, found} == caret && pattern.groups[0].end == found) {
            // An empty match at the caret would be found for ever.
            part.start = found + std::max(LengthOf(CharacterAt(edit.LEM_GETLINE(part.line), found, edit.reading())), 1);
            found = MatchInPart(edit, pattern, part, dialogue);
        }
        if (found >= 0) ShowMatch(edit, part.line, pattern.groups[0]);
        // Cancelling stops the walk just as a match does, so FindAgain returns true for it.
        return found == kNoMatch;
    });
}

bool ReplaceMatches(Ledit& edit, FindContext& context, SearchDialogue& dialogue, bool verifies) {
    if (!CanFindNext(context) || !edit.mayEdit()) return false;
    SearchMode mode = context.options.wraps ? SearchMode::Wrap : SearchMode::ToEnd;
    if (context.options.inSelection) mode = SearchMode::Selection;

    // From the anchor, so that a match which Find has just selected is the first.
    const int startColumn =
        CharacterStart(edit.LEM_GETLINE(edit.caret().line), edit.state().anchor.column, edit.reading());
    Replacement replacement{edit, context, dialogue, verifies};
    edit.beginGroup();
    const bool isExhausted =
        SearchLines(edit, mode, startColumn, [&](SearchedPart part) { return replacement.replaceIn(part); });
    // Before the announcement, because ending the group may ask about the encoding and take the
    // whole step back.
    edit.endGroup();
    if (isExhausted && !replacement.hasFound()) return false;
    edit.announceRewrites();
    return true;
}

}  // namespace kx::editor
