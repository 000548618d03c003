/*
 * Drives the editor's model without a window, through keys, typed text, the clipboard, files and
 * mouse positions, and compares the text, caret, marks and encoding that result. Most tests load a
 * marked text with setText, act on `edit`, and read the state back with markedText: `|` is the
 * caret and `^` the other end of the selection. What the editor asks of its host ends up in the
 * fixture, as counts of beeps and questions, a list of warnings and the clipboard, while
 * `allowsEdit` and `agreesToUtf8` are the host's answers. Loading a text starts a fresh undo
 * history.
 */
#include <functional>
#include <random>

#include "editor/model/caret_context.h"
#include "editor/model/characters.h"
#include "editor/model/line_marks.h"
#include "editor/model/print_layout.h"
#include "tests/editor/model/ledit_fixture.h"
#include "tests/support/scratch_folder.h"

namespace kx::editor {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr Modifiers kPlain{};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kControl{.control = true};
// A line of the greatest length, so that one more character is too many.
const std::string kFullLine(511, 'x');

// A tab reaches to column 8, so Up from column 9 lands behind the "x" of "\tx". Control+End goes
// to the start of the last line, not to its end. Delete at the end of a line joins the next one
// without its indentation and leaves one blank between them, unless there is a blank already or
// nothing follows; an empty line takes the next one as it is. Shift+Tab removes one tab from each
// selected line and leaves a line that is indented with blanks alone.
TEST_F(LeditTest, Keys) {
    const struct {
        const char* before;
        Key key;
        Modifiers modifiers;
        const char* after;  // Null: a beep, and no change.
    } cases[] = {
        {"|a", Key::Left, kPlain, nullptr},
        {"a\n|b", Key::Left, kPlain, "a|\nb"},
        {"a|\nb", Key::Right, kShift, "a^\n|b"},
        {"a|", Key::Right, kPlain, nullptr},
        {"|my_x$ += 1", Key::Right, kControl, "my_x$ |+= 1"},
        {"a +=  |b", Key::Left, kControl, "a |+=  b"},
        {"|\xC3\xA9z", Key::Right, kPlain, "\xC3\xA9|z"},
        {"\tx\n123456789|", Key::Up, kPlain, "\tx|\n123456789"},
        {"a|", Key::Up, kPlain, nullptr},
        {"a|", Key::Down, kPlain, nullptr},
        {"a|b\ncd\nef", Key::Down, kControl, "ab\ncd\ne|f"},
        {"ab\nc|d", Key::Home, kControl, "|ab\ncd"},
        {"a|b\ncd", Key::End, kControl, "ab\n|cd"},
        {"a|b\ncd", Key::End, kShift, "a^b|\ncd"},
        {"a|\n   b", Key::Delete, kPlain, "a| b"},
        {"a |\n   b", Key::Delete, kPlain, "a |b"},
        {"a|\n   ", Key::Delete, kPlain, "a|"},
        {"|\n  b", Key::Delete, kPlain, "|  b"},
        {"a|", Key::Delete, kPlain, nullptr},
        {"a|bc", Key::Delete, kControl, "a|"},
        {"a|\nb", Key::Delete, kControl, nullptr},
        {"a|b\ncd\ne^f", Key::Delete, kPlain, "a|f"},
        {"a\n|b", Key::Backspace, kPlain, "a|b"},
        {"\xE6\x97\xA5|", Key::Backspace, kPlain, "|"},
        {"|a", Key::Backspace, kPlain, nullptr},
        {"x = one |two", Key::Backspace, kControl, "x = |two"},
        {"a|b", Key::Tab, kPlain, "a\t|b"},
        {"^a\nb\n|c", Key::Tab, kPlain, "\t^a\n\tb\n\t|c"},
        {"|\ta\n  b\n\t\tc^", Key::Tab, kShift, "|a\n  b\n\tc^"},
    };
    for (const auto& [before, key, modifiers, after] : cases) {
        SCOPED_TRACE(before);
        // Loading also sets the count of beeps back, so each case is judged by its own.
        setText(before);
        edit.pressKey(key, modifiers);
        EXPECT_EQ(markedText(), after ? after : before);
        EXPECT_EQ(beeps, after ? 0 : 1);
    }
}

// Enter repeats the indentation of the line that it splits: "foo" stays in column 2 even when the
// caret stood in column 1. Typed text replaces the selection, and the escape character and a bare
// line feed insert nothing.
TEST_F(LeditTest, Typing) {
    const char* cases[][3] = {
        {"  fo|o", "\r", "  fo\n  |o"}, {" | foo", "\r", " \n  |foo"}, {"ab  |cd", "\r", "ab  \n|cd"},
        {"a^b\nc|d", "xy", "axy|d"},    {"a|", "\x1B\n", "a|"},
    };
    for (const auto& [before, typed, after] : cases) {
        setText(before);
        type(typed);
        EXPECT_EQ(markedText(), after);
    }
    // Without indentation and with Insert switched to typing over, "x" replaces the two bytes of
    // "é" as one character. Enter still splits the line, "y" and "z" replace " b", and "w" is
    // added at the end.
    edit.LEM_SETAUTOINDENT(false);
    edit.pressKey(Key::Insert);
    setText("  |\xC3\xA9 b");
    type("x\ryzw");
    EXPECT_EQ(markedText(), "  x\nyzw|");
}

// The empty line forces the caret to column 0, yet the next Down returns it to column 4.
TEST_F(LeditTest, UpAndDownKeepTheirColumnAndPagesTheirRow) {
    setText("abcd|\n\nabcdef" + std::string(100, '\n'));
    edit.pressKey(Key::Down);
    edit.pressKey(Key::Down);
    EXPECT_EQ(edit.caret(), (TextPosition{2, 4}));

    edit.pressKey(Key::PageDown);
    EXPECT_EQ(edit.layout().topLine, 24);
    EXPECT_EQ(edit.caret().line, 26);
    // Scrolling is limited but may leave the caret out of view. Typing brings the view back to it.
    edit.scrollTo(1000, 1000);
    EXPECT_EQ(edit.layout().topLine, edit.lineCount());
    EXPECT_EQ(edit.layout().firstColumn, 766);
    type("x");
    EXPECT_EQ(edit.layout().topLine, 26);
    EXPECT_EQ(edit.layout().firstColumn, 0);
}

// Typing, Enter and Backspace join into one step, and moving the caret starts another, so " two"
// is not taken back. There is one step to go back: the second undo restores what the first
// removed. Straight after loading there is nothing to undo.
TEST_F(LeditTest, OneUndoTakesBackARunOfKeystrokesAndASecondRedoesIt) {
    setText("one|");
    EXPECT_FALSE(edit.undo());
    type(" two");
    edit.pressKey(Key::Left);
    type("X\rY");
    edit.pressKey(Key::Backspace);
    edit.undo();
    EXPECT_EQ(markedText(), "one tw|o");
    edit.undo();
    EXPECT_EQ(markedText(), "one twX\n|o");
}

TEST_F(LeditTest, AnyEditingCanBeUndoneAndRedone) {
    // A fixed seed, so that a failure comes back in the next run.
    std::minstd_rand random{1};
    setText("Sub Main\n\tPrint 1\n\nEnd Sub");
    clipboard = "p\r\n q";
    for (int round = 0; round < 3000; ++round) {
        edit.pressKey(static_cast<Key>(random() % 8), {random() % 2 == 0, random() % 4 == 0});
        // Without this, typing could join the step of the round before, and undo would go back
        // further than `before`.
        edit.closeTypingGroup();
        const std::string before = edit.text();
        switch (random() % 5) {
            case 0: type("a \r"); break;
            case 1: edit.LeditPaste(); break;
            default: edit.pressKey(static_cast<Key>(9 + random() % 3), {false, random() % 4 == 0});
        }
        const std::string after = edit.text();
        // When nothing changed, undo would act on an earlier round's step, and the comparisons
        // would fail.
        if (after == before) continue;
        ASSERT_TRUE(edit.undo());
        ASSERT_EQ(edit.text(), before);
        ASSERT_TRUE(edit.undo());
        ASSERT_EQ(edit.text(), after);
    }
}

TEST_F(LeditTest, MarksMoveWithTheirLinesAndCoverBreakpoints) {
    LineMarks marks{edit};
    setText("a|\nb\nc");
    marks.SetBreakpointMark(1);
    marks.MarkErrorLine(1);
    edit.LEM_SETSEL({{0, 1}, {0, 1}});
    type("\r");
    EXPECT_EQ(edit.LEM_GETMARK(2), LineMark::Error);
    marks.ClearErrorLine();
    EXPECT_EQ(edit.LEM_GETMARK(2), LineMark::Breakpoint);

    marks.MarkCurrentLine(3);
    marks.SetBreakpointMark(3);
    EXPECT_EQ(edit.LEM_GETMARK(3), LineMark::Traced);
    marks.ClearCurrentLine();

    // Undo brings back the text of the deleted line but not its breakpoint. The mark of the line
    // below moved up with the deletion and moves down again.
    edit.LEM_SETSEL({{2, 0}, {3, 0}});
    edit.pressKey(Key::Delete);
    edit.undo();
    EXPECT_EQ(edit.LEM_GETLINE(2), "b");
    EXPECT_FALSE(marks.GetBreakpointFlag(2));
    EXPECT_EQ(edit.LEM_GETMARK(3), LineMark::Breakpoint);
}

// A host that refuses an edit does so in silence, while a text that is not editable beeps for each
// of the three attempts. Copying still works, and the text does not count as modified.
TEST_F(LeditTest, RefusedEditsChangeNothing) {
    setText("^a|b");
    allowsEdit = false;
    type("x");
    EXPECT_EQ(beeps, 0);
    edit.LEM_SETEDITABLE(false);
    type("x");
    edit.pressKey(Key::Backspace);
    edit.pressKey(Key::Delete, kShift);
    EXPECT_EQ(beeps, 3);
    edit.pressKey(Key::Insert, kControl);
    EXPECT_EQ(clipboard, "a");
    EXPECT_EQ(markedText(), "^a|b");
    EXPECT_FALSE(edit.state().isModified);
}

TEST_F(LeditTest, Clipboard) {
    setText("x|yz");
    // A lone carriage return is dropped, so "b\rc" becomes "bc". What is cut goes out with "\r\n"
    // at each line's end.
    clipboard = "a\r\nb\rc\n";
    edit.pressKey(Key::Insert, kShift);
    EXPECT_EQ(markedText(), "xa\nbc\n|yz");
    // The ends are given in reverse order, and the cut must cope with that.
    edit.LEM_SETSEL({{2, 0}, {0, 1}});
    edit.pressKey(Key::Delete, kShift);
    EXPECT_EQ(clipboard, "a\r\nbc\r\n");
    EXPECT_EQ(markedText(), "x|yz");

    // Both limits give a warning and change nothing. The cut has to fail as a whole: removing a
    // text that could not be copied would lose it.
    clipboard = std::string(65535, '\n');
    edit.LeditPaste();
    setText('^' + std::string(21845, '\n') + '|');
    edit.LeditCut();
    EXPECT_THAT(warnings, ElementsAre(HasSubstr("too large to paste"), HasSubstr("too large to copy")));
    EXPECT_EQ(edit.lineCount(), 21846) << "what could not be copied is not cut";
    EXPECT_EQ(clipboard->size(), 65535u);
}

// A key typed into a full line beeps even when it would type over, and so does Delete when joining
// the next line would make 512 characters.
TEST_F(LeditTest, LinesHaveALongestLength) {
    setText('|' + kFullLine + "\ny");
    edit.pressKey(Key::Insert);
    type("y");
    edit.pressKey(Key::End);
    edit.pressKey(Key::Delete);
    EXPECT_EQ(beeps, 2);

    // 510 characters and "y" make exactly 511, which passes without a warning. The "z" makes 512,
    // so the line is cut back and the user is told.
    setText("|y");
    edit.replaceSelection(kFullLine.substr(1));
    EXPECT_TRUE(warnings.empty());
    edit.replaceSelection("z");
    setText(kFullLine + "^\ny|z");
    type("\x7F");
    const std::string truncated = "Line(s) longer than 511 characters truncated";
    EXPECT_THAT(warnings, ElementsAre(truncated, truncated));
    EXPECT_EQ(edit.text(), kFullLine);
}

// Deleting the selection joins "z" to the full line, which cuts it off and warns in the middle of
// the keystroke. One undo must bring back both the selection and the "z".
TEST_F(LeditTest, AWarningDoesNotSplitTheStepToUndo) {
    setText(kFullLine + "^\nkept\ny|z");
    const std::string before = edit.text();
    type("\r");
    EXPECT_EQ(warnings.size(), 1u);
    edit.undo();
    EXPECT_EQ(edit.text(), before);
}

// 65534 line breaks make 65535 lines, the most allowed. Of "x\ny" the part before the break goes
// in and the rest is refused with a beep. A file with one line more does not load, and the text at
// hand stays.
TEST_F(LeditTest, TextsHaveAMostNumberOfLines) {
    setText("a|b" + std::string(65534, '\n'));
    type("\r");
    EXPECT_EQ(edit.LEM_GETLINE(0), "ab");
    edit.replaceSelection("x\ny");
    EXPECT_EQ(edit.LEM_GETLINE(0), "axb");
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(edit.load(std::string(65535, '\n')));
    EXPECT_EQ(edit.lineCount(), 65535);
}

TEST_F(LeditTest, Files) {
    const test::ScratchFolder folder;
    // The length is given because the text has a zero byte, which would end a plain literal.
    // Loading drops that byte.
    EXPECT_TRUE(edit.LEM_FILE(FileOperation::Load, folder.write("in", {"a\0b\n", 4})));
    EXPECT_TRUE(edit.LEM_FILE(FileOperation::Insert, "in"));
    EXPECT_FALSE(edit.LEM_FILE(FileOperation::Insert, "missing"));
    EXPECT_TRUE(edit.LEM_FILE(FileOperation::Save, "out"));
    // The inserted file comes before the loaded text, as loading leaves the caret at the start.
    // Line feeds are saved as "\r\n".
    EXPECT_EQ(folder.read("out"), "ab\r\nab\r\n");
}

/// Each line as it is shown.
std::vector<std::string> Shown(const Ledit& edit) {
    std::vector<std::string> lines;
    for (int line = 0; line < edit.lineCount(); ++line)
        lines.push_back(ToDisplayUtf8(edit.LEM_GETLINE(line), edit.reading()));
    return lines;
}

TEST_F(LeditTest, ADocumentInTheCodePageIsShownByteByByteThoughItsBytesWouldBeUtf8) {
    // "É»" and "é NBSP »" are well-formed UTF-8 alone; "x\xE9" at the end is not.
    setText("\xC9\xBB \xE9\xA0\xBB\nx\xE9|");
    // The single byte at the end that is not UTF-8 decides for the whole document. Each byte is
    // then a character, so CharacterAt gives "\xC9" and Left moves by one.
    EXPECT_EQ(edit.reading(), TextReading::CodePage);
    EXPECT_EQ(Shown(edit), (std::vector<std::string>{"É» é\u00A0»", "xé"}));
    EXPECT_EQ(CharacterAt(edit.LEM_GETLINE(0), 0, edit.reading()), "\xC9");
    edit.pressKey(Key::Left);
    EXPECT_EQ(edit.caret(), (TextPosition{1, 1}));

    // Deleting the last byte that no UTF-8 has would leave text that reads as UTF-8: it is converted instead.
    edit.pressKey(Key::Delete);
    EXPECT_EQ(edit.text(), "É» é\u00A0»\r\nx");
    EXPECT_EQ(Shown(edit), (std::vector<std::string>{"É» é\u00A0»", "x"}));
    EXPECT_EQ(edit.caret(), (TextPosition{1, 1}));
    ASSERT_TRUE(edit.undo());
    EXPECT_EQ(edit.text(), "\xC9\xBB \xE9\xA0\xBB\r\nx\xE9");
    EXPECT_EQ(edit.reading(), TextReading::CodePage);
}

TEST_F(LeditTest, ACharacterThatTheCodePageLacksMakesTheDocumentUtf8) {
    const test::ScratchFolder folder;
    const auto typeArrow = [&] { edit.typeText("→"); };
    const auto pasteArrow = [&] {
        clipboard = "→";
        edit.LeditPaste();
    };
    for (const auto& store : {std::function<void()>{typeArrow}, std::function<void()>{pasteArrow}}) {
        // The literal is split before "CAF" because these letters are hexadecimal digits and would
        // extend the escape "\xAB".
        setText(
            "Fu\xDF\x93 \xAB"
            "CAF\xC9\xBB\nl'\xE9t|\xE9\xA0\xBB");
        const std::vector<std::string> before = Shown(edit);
        store();
        EXPECT_EQ(edit.reading(), TextReading::Utf8);
        EXPECT_EQ(edit.text(), "Fuß“ «CAFÉ»\r\nl'ét→é\u00A0»");
        // Columns count bytes: "l'ét→" is 1 + 1 + 2 + 1 + 3 = 8 after the conversion, so the caret
        // has to be moved along with it.
        EXPECT_EQ(edit.caret(), (TextPosition{1, static_cast<int>(std::string_view{"l'ét→"}.size())}));
        EXPECT_EQ(Shown(edit)[0], before[0]);
        EXPECT_TRUE(edit.LEM_FILE(FileOperation::Save, folder.path("out.kxs")));
        EXPECT_EQ(folder.read("out.kxs"), "Fuß“ «CAFÉ»\r\nl'ét→é\u00A0»");

        // The conversion and what was stored are one step.
        ASSERT_TRUE(edit.undo());
        EXPECT_EQ(edit.text(),
                  "Fu\xDF\x93 \xAB"
                  "CAF\xC9\xBB\r\nl'\xE9t\xE9\xA0\xBB");
        EXPECT_EQ(Shown(edit), before);
    }

    // What the code page has it takes as its bytes; a document in UTF-8 takes everything as it is.
    setText("caf\xE9 |");
    edit.typeText("é€");
    EXPECT_EQ(edit.text(), "caf\xE9 \xE9\x80");
    setText("café |");
    edit.typeText("é€");
    EXPECT_EQ(edit.text(), "café é€");
    // Bytes of the code page that would read as other UTF-8 cannot stand for "Ã©", which so makes the text UTF-8 too.
    setText("|");
    edit.typeText("Ã©");
    EXPECT_EQ(edit.text(), "Ã©");
    EXPECT_EQ(Shown(edit)[0], "Ã©");
}

// Each change runs twice, with the user declining and then agreeing. In "\xC3|", for example, "©"
// would be the byte A9, and C3 A9 would read as "é". Declining must leave text and encoding as
// they were, with one beep.
TEST_F(LeditTest, ADocumentInTheCodePageBecomesUtf8OnlyWhenTheUserAgrees) {
    const test::ScratchFolder folder;
    const std::string file = folder.write("in.txt", "→");
    const std::pair<const char*, std::function<void()>> changes[] = {
        // What the code page lacks.
        {"caf\xE9 |", [&] { edit.typeText("ā"); }},
        {"caf\xE9 ^x|",
         [&] {
             clipboard = "ā";
             edit.LeditPaste();
         }},
        {"caf\xE9 |", [&] { edit.LEM_FILE(FileOperation::Insert, file); }},
        // Bytes that would then read as UTF-8: typed, deleted, joined, typed over, cut.
        {"\xC3|", [&] { edit.typeText("©"); }},
        {"\xC9\xBB x|\xE9", [&] { edit.pressKey(Key::Delete); }},
        {"\xC3\n|\xA9", [&] { edit.pressKey(Key::Backspace); }},
        {"^\xE9|\xC3\xA9", [&] { type("x"); }},
        {"x^\xE9|\xC3\xA9", [&] { edit.pressKey(Key::Delete, kShift); }},
    };
    for (const auto& [marked, change] : changes) {
        for (const bool agrees : {false, true}) {
            setText(marked);
            const std::string before = edit.text();
            const std::vector<std::string> shown = Shown(edit);
            agreesToUtf8 = agrees;
            questions = 0;
            change();
            EXPECT_EQ(questions, 1) << marked;
            if (!agrees) {
                EXPECT_EQ(edit.text(), before) << marked;
                EXPECT_EQ(edit.reading(), TextReading::CodePage) << marked;
                EXPECT_EQ(beeps, 1) << marked;
                continue;
            }
            // One undo takes back the change with the conversion.
            EXPECT_EQ(edit.reading(), TextReading::Utf8) << marked;
            EXPECT_NE(edit.text(), before) << marked;
            ASSERT_TRUE(edit.undo());
            EXPECT_EQ(edit.text(), before) << marked;
            EXPECT_EQ(Shown(edit), shown) << marked;
        }
    }

    // A character that the code page has is no question.
    setText("caf|");
    questions = 0;
    edit.typeText("é");
    type("\xE9");
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(edit.text(), "caf\xE9\xE9");
}

// ASCII text has the same bytes in both encodings, so the editor has to remember which one the
// script had. "é" then becomes C3 A9 in the first script and E9 in the second, without a question.
TEST_F(LeditTest, AScriptKeepsItsEncodingWhileItsTextIsPlainAscii) {
    // Emptied of what was beyond ASCII, by a deletion or by typing over it, a script still takes new text in its
    // own encoding; undo and redo bring back the encoding of each step.
    const std::pair<const char*, const char*> scripts[] = {{"' ^été|", "' \xC3\xA9"}, {"' ^\xE9t\xE9|", "' \xE9"}};
    for (const auto& [marked, afterward] : scripts) {
        setText(marked);
        const platform::TextReading reading = edit.reading();
        edit.pressKey(Key::Backspace);
        EXPECT_EQ(edit.reading(), reading) << marked;
        questions = 0;
        edit.typeText("é");
        EXPECT_EQ(edit.text(), afterward) << marked;
        EXPECT_EQ(questions, 0) << marked;

        setText(marked);
        edit.typeText("x");
        EXPECT_EQ(edit.reading(), reading) << marked;
    }

    // A change of encoding that was agreed to is undone with the change, even where no byte shows it.
    setText("' x|");
    agreesToUtf8 = true;
    edit.typeText("ā");
    ASSERT_EQ(edit.reading(), TextReading::Utf8);
    ASSERT_TRUE(edit.undo());
    // These bytes are the same before and after the conversion, so the reading is what shows that
    // undo, redo and undo again switch the encoding each time.
    EXPECT_EQ(edit.text(), "' x");
    EXPECT_EQ(edit.reading(), TextReading::CodePage);
    ASSERT_TRUE(edit.undo());
    EXPECT_EQ(edit.reading(), TextReading::Utf8);
    ASSERT_TRUE(edit.undo());
    questions = 0;
    edit.typeText("é");
    EXPECT_EQ(edit.text(), "' x\xE9");
    EXPECT_EQ(questions, 0);
}

// The text starts 4 pixels in, and a tab is 8 columns of 8 pixels, 64 in all. Its middle, at 32,
// is where a click turns from the position before it to the one behind. Points outside go to the
// nearest line and column.
TEST_F(LeditTest, MouseFindsColumnsAndWords) {
    setText("\tab cd(e)\nx");
    EXPECT_EQ(edit.positionAt(0, -50), (TextPosition{0, 0}));
    EXPECT_EQ(edit.positionAt(4 + 31, 0), (TextPosition{0, 0}));
    EXPECT_EQ(edit.positionAt(4 + 32, 0), (TextPosition{0, 1}));
    EXPECT_EQ(edit.positionAt(500, 500), (TextPosition{1, 1}));

    // On a word the whole word is selected, between blanks the word before them with the blank up
    // to the caret, and in punctuation the run of equal signs. Passing true keeps the far end
    // where it is and moves the caret to the end of its word.
    const char* cases[][2] = {{"a b|c d", "a ^bc| d"}, {"a |bc", "a ^bc|"}, {"ab | c", "^ab | c"}, {"f(|(x", "f^((|x"}};
    for (const auto& [before, after] : cases) {
        setText(before);
        edit.selectWord(false);
        EXPECT_EQ(markedText(), after);
    }
    setText("a^b c|d e");
    edit.selectWord(true);
    EXPECT_EQ(markedText(), "a^b cd| e");
}

TEST_F(LeditTest, ADragOutsideGoesFasterTheFurtherOutItIs) {
    setText("\n\n\n\nabc|defgh\n\n\n\n");
    const LeditLayout& layout = edit.layout();
    edit.dragOutside(layout.width + 3 * 8, 0);
    EXPECT_EQ(edit.selectedText(), "de");
    edit.dragOutside(-1, 0);
    EXPECT_EQ(edit.selectedText(), "d");
    edit.dragOutside(-1, -2 * 3 * layout.font.lineHeight);
    EXPECT_EQ(edit.LEM_GETSEL(), (LeditRange{{1, 0}, {4, 3}}));
}

TEST_F(LeditTest, ColumnAndHelpKeyword) {
    edit.LEM_SETTABSIZE(4);
    // The column counts characters, in either encoding.
    for (const auto& [text, column] : {std::pair{"a\t|", 6}, {"caf\xE9|", 5}, {"été|", 4}, {"é\t→|x", 7}}) {
        setText(text);
        EXPECT_EQ(DisplayedColumn(edit), column) << text;
    }

    // The keyword keeps its type character, as in "Left$". A selection is used whole, without the
    // blanks and signs around it, and gives an empty keyword if nothing else is in it. Without a
    // selection or a word at the caret, a general title is used.
    const char* cases[][2] = {
        {"x = Le|ft$(a)", "Left$"}, {"^ (Exit For| x", "Exit For"}, {"^ + |", ""}, {"a | b", "Varnel Basic Editor"}};
    for (const auto& [text, keyword] : cases) {
        setText(text);
        EXPECT_EQ(HelpKeyword(edit), keyword);
    }
}

TEST_F(LeditTest, PrintedRows) {
    // At 8 pixels a character, 800 pixels hold 100. The line of 300 is printed up to its 254th
    // character, in rows of 100, 100 and 54, and rows that continue a line have the number 0. An
    // empty line still gets its row.
    setText("skipped\n" + std::string(300, 'x') + "\n\nab");
    std::vector<std::pair<int, size_t>> rows;
    for (const auto& row : LayOutRows(edit, 1, 3, {.width = 800})) rows.emplace_back(row.number, row.text.size());
    EXPECT_EQ(rows, (decltype(rows){{1, 100}, {0, 100}, {0, 54}, {2, 0}, {3, 2}}));
    // A width too small for any character still puts one in each row; otherwise the layout would
    // not get through "ab".
    EXPECT_EQ(LayOutRows(edit, 3, 3, {.width = -5}).size(), 2u);
    // A "&p" that comes from the file's name is not expanded, nor is the second one in the format,
    // and an "&" with nothing behind it stays.
    EXPECT_EQ(ExpandPageFormat("&f &p &p &d&", "a&p", 7, "now"), "a&p 7 &p now&");
}

}  // namespace
}  // namespace kx::editor
