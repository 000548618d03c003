/*
 * Checks the pattern matcher on plain strings first, then finding and replacing in a loaded edit
 * control. The tables write each outcome into the text itself, as brackets round a match or as '|'
 * and '^' for caret and anchor. The control tests run in a fixture that is also the dialogue
 * handed to the search, so queued verdicts answer its questions in order while the texts it offers
 * are logged. Verdicts must therefore be queued before a replacement that will ask for them.
 */
#include "editor/model/find.h"

#include <deque>

#include "tests/editor/model/ledit_fixture.h"

namespace kx::editor {
namespace {

/// The text with its first match in angle brackets; empty without one.
std::string Matched(std::string_view pattern, std::string text) {
    PatternProgram program;
    EXPECT_EQ(CompilePattern(program, pattern, &BuiltInFoldTable()), PatternError::None);
    if (MatchPatternInLine(program, {text}, 0, static_cast<int>(text.size())) < 0) return "";
    // Group 0 is the whole match. The end goes in first so that the start offset still holds:
    // "ab*z" matches 1 to 6 in "xabbbz", so '>' is put at 6 and then '<' at 1.
    return text.insert(program.groups[0].end, ">").insert(program.groups[0].start, "<");
}

TEST(Pattern, Dialect) {
    // Several rows need backtracking: "a*ab" on "aaab" fits only if the star gives back one 'a',
    // and "\(a|ab\)*c" on "abac" only if the second alternative is tried after the first has led
    // nowhere.
    const char* cases[][3] = {
        {"ab*z", "xabbbz", "x<abbbz>"},
        {"ab+z", "az abz", "az <abz>"},
        {"ab?z", "abbz az", "abbz <az>"},
        {"ab+?z", "az", "<az>"},
        {"a*ab", "aaab", "<aaab>"},
        {"*a|+b", "a+b", "a<+b>"},
        {"^a", "ba", ""},
        {"x|^a", "a", "<a>"},
        {"a^$b", "a^$b", "<a^$b>"},
        {"a$", "a a", "a <a>"},
        {"[]x-]+", "a]-xb", "a<]-x>b"},
        {"[z-a]", "1B", "1<B>"},
        {"a[^b]", "aba", ""},
        {"x\\(a|b|cd\\)y", "xay", "<xay>"},
        {"x\\(a|b|cd\\)+y", "xbcday", "<xbcday>"},
        {"\\(|b\\)c", "ac", "a<c>"},
        {"\\(a|ab\\)*c", "abac", "<abac>"},
        {"\\<is\\>", "this is$ _is", "this is$ _<is>"},
        {"a\\.\\", "a.\\", "<a.\\>"},
        {"\\(a*\\)*", "b", ""},  // It overflows, and must not hang.
    };
    for (const auto& [pattern, text, expected] : cases) EXPECT_EQ(Matched(pattern, text), expected) << pattern;
    // One star has to run over 510 characters here, and the next pattern has 300 characters that
    // match only through the fold table.
    EXPECT_NE(Matched(".*x", std::string(510, 'a') + 'x'), "");
    EXPECT_NE(Matched(std::string(300, 'a'), std::string(300, 'A')), "");
}

TEST(Pattern, Errors) {
    std::string deep;
    // Eleven groups are also left open, but the depth has to be reported before the missing ends.
    for (int i = 0; i < 11; ++i) deep += "\\(";
    PatternProgram program;
    // A ']' right after '[' is a member of the class, so this class has no end.
    EXPECT_EQ(CompilePattern(program, "[]", nullptr), PatternError::UnclosedClass);
    EXPECT_EQ(CompilePattern(program, deep, nullptr), PatternError::TooComplex);
    EXPECT_EQ(CompilePattern(program, "a\\)", nullptr), PatternError::UnbalancedGroup);
    EXPECT_EQ(CompilePattern(program, "\\(a", nullptr), PatternError::UnbalancedGroup);
}

TEST(Pattern, TwoPiecesBackwardsAndCancelled) {
    PatternProgram program;
    CompilePattern(program, "ab", nullptr);
    // The pieces read as one line, "ab ab AB", searched back from its end at 8. Without a fold
    // table "AB" at 6 does not count, so the first hit is at 3, with its 'a' in one piece and its
    // 'b' in the other.
    EXPECT_EQ(MatchPatternInLine(program, {"ab a", "b AB"}, 8, -8), 3);

    // Both alternatives take the same 'a' and no 'b' follows, so 60 characters can be split in 2
    // to the 60th ways. Only the callback, true from its fourth call on, ends this soon.
    CompilePattern(program, "\\(a|a\\)*b", nullptr);
    int polls = 0;
    EXPECT_EQ(MatchPatternInLine(program, {std::string(60, 'a')}, 0, 0, [&] { return ++polls > 3; }), kMatchCancelled);
}

class FindTest : public LeditTest, public SearchDialogue {
protected:
    // The default of -1 moves away from zero and so does not cancel; a value of 4 lets four polls
    // pass and cancels at the fifth.
    bool isCancelled() override { return pollsUntilEscape-- == 0; }
    Verdict verify() override {
        offered.push_back(markedText());
        return nextVerdict();
    }
    Verdict confirmTruncation(int line) override {
        offered.push_back("cut " + std::to_string(line));
        return nextVerdict();
    }
    Verdict nextVerdict() {
        // at() throws on an empty queue, so a question the test did not foresee fails it, where
        // front() would be undefined.
        const Verdict verdict = verdicts.at(0);
        verdicts.pop_front();
        return verdict;
    }

    bool replace(std::string_view find, std::string with, SearchOptions options = {}, bool verifies = false) {
        EXPECT_EQ(context.prepare(find, options), PatternError::None);
        context.replaceText = std::move(with);
        return ReplaceMatches(edit, context, *this, verifies);
    }

    FindContext context;
    std::deque<Verdict> verdicts;
    std::vector<std::string> offered;
    int pollsUntilEscape = -1;
};

TEST_F(FindTest, Find) {
    // A null outcome means that nothing is found, and then caret and anchor must stay where they
    // were.
    const struct {
        const char* before;
        const char* text;
        SearchOptions options;
        const char* after;
    } cases[] = {
        {"|axb A.B", "a.b", {}, "axb ^A.B|"},
        {"|A a", "a", {.matchesCase = true}, "A ^a|"},
        {"|Dimension\nDim", "dim", {.wholeWords = true}, "Dimension\n^Dim|"},
        {"|t\t", "\\t", {.usesPatterns = true}, "t^\t|"},
        {"a|\nb", "$", {.usesPatterns = true}, "a\nb|"},
        {"a |b\nc", "a", {}, nullptr},
        {"a |b\nc", "a", {.wraps = true}, "^a| b\nc"},
        {"a |b\nc", "x", {.wraps = true}, nullptr},
    };
    for (const auto& [before, text, options, after] : cases) {
        setText(before);
        context.prepare(text, options);
        EXPECT_EQ(FindAgain(edit, context, *this), after != nullptr) << text;
        EXPECT_EQ(markedText(), after ? after : before);
    }
    EXPECT_EQ(context.prepare(std::string(127, '*'), {.wholeWords = true}), PatternError::None);
}

TEST_F(FindTest, ReplaceAll) {
    constexpr SearchOptions kPatterns{.usesPatterns = true};
    // With patterns on, '&' is the whole match, and "\1" the first group if it took part, else the
    // digit itself: "12345ac" becomes "123451". In the last row the second line's second 'a' moves
    // from column 2 to 3, where the selection ended, so that end has to move along with the text.
    const struct {
        const char* before;
        const char* find;
        const char* with;
        SearchOptions options;
        const char* after;
    } cases[] = {
        {"|a a", "a", "&\\t", {}, "&\\t &\\t"},
        {"|a b", "[ab]", "&&\\&\\t\\", kPatterns, "aa&\t\\ bb&\t\\"},
        {"|ab", "\\(a\\)\\(b\\)", "\\2\\1\\3", kPatterns, "ba3"},
        {"|ababz", "\\(ab\\)*z", "\\1", kPatterns, "abab"},
        {"|12345ac", "\\(ab\\)|ac", "\\1", kPatterns, "123451"},
        {"|ab", "x*", "-", kPatterns, "-a-b-"},
        {"|ab", ".*", "'&", kPatterns, "'ab"},
        {"a |a a", "a", "aa", {.wraps = true}, "aa aa aa"},
        {"a ^a| a", "a", "b", {}, "a b b"},
        {"long line^\na|", "a", "b", {.wraps = true}, "long line\r\nb"},
        {"a |a\na a^ a", "a", "bb", {.inSelection = true}, "a bb\r\nbb bb a"},
    };
    for (const auto& [before, find, with, options, after] : cases) {
        setText(before);
        EXPECT_TRUE(replace(find, with, options)) << find;
        EXPECT_EQ(edit.text(), after) << find;
    }
    EXPECT_FALSE(replace("missing", ""));
}

TEST_F(FindTest, TheParentHearsOfManyReplacementsOnce) {
    setText("|a a\na");
    // Loading the text may have notified too, and only the replacements are to be counted.
    notifications.clear();
    replace("a", "b");
    replace("missing", "");
    EXPECT_THAT(notifications, testing::Contains(LeditNotification::Change).Times(1));
    EXPECT_THAT(notifications, testing::Contains(LeditNotification::CaretMoved).Times(1));
}

TEST_F(FindTest, VerifyAsksUntilChangeAllOrDone) {
    setText("|a a\na a");
    // The third match is the last one offered; ChangeAll then covers it and the fourth without
    // asking.
    verdicts = {Verdict::Skip, Verdict::Change, Verdict::ChangeAll};
    replace("a", "b", {}, true);
    EXPECT_THAT(offered, testing::ElementsAre("^a| a\na a", "a ^a|\na a", "a b\n^a| a"));
    EXPECT_EQ(edit.text(), "a b\r\nb b");

    // A single undo has to take back all three changes, as the check after Done expects the first
    // text again.
    edit.undo();
    verdicts = {Verdict::Done};
    EXPECT_TRUE(replace("a", "b", {}, true));
    EXPECT_EQ(edit.text(), "a a\r\na a");
}

TEST_F(FindTest, AsksBeforeCuttingALineAndStopsForEscape) {
    const std::string line = 'a' + std::string(510, 'x');
    setText(line + '\n' + line + '\n' + line + "\na");
    verdicts = {Verdict::Skip, Verdict::Change, Verdict::Done};
    replace("a", "bb");
    EXPECT_THAT(offered, testing::ElementsAre("cut 1", "cut 2", "cut 3"));
    EXPECT_EQ(edit.text(), line + "\r\nbb" + line.substr(2) + "\r\n" + line + "\r\na");

    setText("a\na\na\na");
    pollsUntilEscape = 4;
    EXPECT_TRUE(replace("a", "b"));
    // How many matches fall between two polls is left open; some must be changed and some not.
    EXPECT_THAT(edit.text(), testing::AllOf(testing::StartsWith("b"), testing::EndsWith("a")));
}

}  // namespace
}  // namespace kx::editor
