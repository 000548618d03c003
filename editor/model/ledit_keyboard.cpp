// What the keyboard does in the edit control: moving, typing, deleting and indenting.
#include <algorithm>
#include <utility>

#include "editor/model/characters.h"
#include "editor/model/ledit.h"

namespace kx::editor {

// Shift mostly extends the selection from its anchor, but with Insert, Delete and Tab it picks
// another command: paste, cut or outdent.
void Ledit::pressKey(Key key, Modifiers modifiers) {
    const auto [shift, control] = modifiers;
    const int line = state_.caret.line;
    const LeditRange selection = LEM_GETSEL();

    switch (key) {
        case Key::Left: return moveOrBeep(positionBefore(control), shift);
        case Key::Right: return moveOrBeep(positionAfter(control), shift);
        case Key::Up: return moveVertically(-1, modifiers);
        case Key::Down: return moveVertically(+1, modifiers);
        case Key::PageUp: return turnPage(-1, modifiers);
        case Key::PageDown: return turnPage(+1, modifiers);
        case Key::Home: return LeditSetSelection({control ? 0 : line, 0}, shift);
        case Key::End:
            if (control) return LeditSetSelection({lineCount() - 1, 0}, shift);
            return LeditSetSelection({line, LengthOf(caretLine())}, shift);
        case Key::Insert:
            if (control) return LeditCopy();
            if (shift) return LeditPaste();
            state_.isInserting = !state_.isInserting;
            return;
        case Key::Delete:
            if (shift && !control) return LeditCut();
            // A selection is replaced with nothing as a transfer, which has an undo group of its
            // own; without one, the deletion joins the typing.
            return selection.isEmpty() ? deleteForward(control) : replaceSelection("");
        // With Control, a selection does not stop the word deletion: deleteBackward first loses
        // the selection through openTypingGroup, and then the word before its start.
        case Key::Backspace: return selection.isEmpty() || control ? deleteBackward(control) : replaceSelection("");
        case Key::Tab: return selection.spansLines() ? shiftLines(shift) : typeCharacter("\t");
    }
}

// Gives nothing at the start of the text, which the callers take as having nowhere to go. From
// column 0 it steps to the end of the line above.
std::optional<TextPosition> Ledit::positionBefore(bool byWord) const {
    const auto [line, column] = state_.caret;
    if (column > 0) {
        // A column counts bytes, so column - 1 may lie inside a character; CharacterStart goes
        // back to its first byte. Behind a two-byte character at columns 3 and 4, the caret goes
        // from 5 to 3.
        return TextPosition{line, byWord ? PreviousWordStart(caretLine(), column, reading())
                                         : CharacterStart(caretLine(), column - 1, reading())};
    }
    if (line == 0) return std::nullopt;
    return TextPosition{line - 1, LEM_GETLINELENGTH(line - 1)};
}

std::optional<TextPosition> Ledit::positionAfter(bool byWord) const {
    const auto [line, column] = state_.caret;
    // An empty character means that the caret stands at the end of its line, where the next
    // position is the start of the line below, if there is one.
    if (const std::string_view character = CharacterAt(caretLine(), column, reading()); !character.empty()) {
        return TextPosition{line,
                            byWord ? NextWordStart(caretLine(), column, reading()) : column + LengthOf(character)};
    }
    if (line == lineCount() - 1) return std::nullopt;
    return TextPosition{line + 1, 0};
}

void Ledit::moveOrBeep(std::optional<TextPosition> target, bool extend) {
    if (!target) return window_.beep();
    LeditSetSelection(*target, extend);
}

void Ledit::moveVertically(int direction, Modifiers modifiers) {
    int line = state_.caret.line + direction;
    if (line < 0 || line >= lineCount()) return window_.beep();
    if (modifiers.control) {
        // Half a row above the bottom edge, so that a row cut off there counts if at least half of
        // it shows. With rows of 16, a height of 400 gives y 392 and row 24, and a height of 408
        // gives y 400 and row 25.
        const int y = direction < 0 ? 0 : layout_.height - layout_.font.lineHeight / 2;
        line = std::clamp(layout_.lineAt(y), 0, lineCount() - 1);
    }
    // The pixel offset, not the column, is carried from one vertical move to the next, so that
    // passing a short line does not pull the caret to the left for good. It is measured only when
    // none is remembered.
    const double offset = state_.rememberedOffset.value_or(layout_.offsetOf(caretLine(), state_.caret.column));
    LeditSetSelection({line, layout_.columnAt(LEM_GETLINE(line), offset)}, modifiers.shift);
    state_.rememberedOffset = offset;
}

// With Control the page is turned sideways and the caret stays where it is.
void Ledit::turnPage(int direction, Modifiers modifiers) {
    if (modifiers.control) return scrollTo(layout_.topLine, layout_.firstColumn + direction * layout_.pageColumns());

    // The caret's row in the window must be taken before scrolling, so that it can be given back
    // afterwards. A caret out of view is brought to the nearest row of the page.
    const int row = std::clamp(state_.caret.line - layout_.topLine, 0, layout_.pageLines());
    // At least one line, so that a window with room for a single row, whose pageLines is 0, still
    // moves.
    scrollTo(layout_.topLine + direction * std::max(layout_.pageLines(), 1), layout_.firstColumn);
    LeditSetSelection({layout_.topLine + row, state_.caret.column}, modifiers.shift);
}

// Makes the store ready for a keystroke: starts an undo group unless one is open, and deletes the
// selection within it. The caret may have moved afterwards, so callers read its column after this
// call unless they know that nothing is selected. On false they must leave the text alone.
bool Ledit::openTypingGroup() {
    // The flag is down meanwhile: the warning's box takes the focus, which must not end the group half way.
    if (!std::exchange(state_.isTypingGroupOpen, false)) beginGroup();
    // A selection was made since the last keystroke, and so the group holds only its deletion.
    if (deleteSelection()) reportTruncation();
    if (!settleEncoding()) return false;
    state_.isTypingGroupOpen = true;
    return true;
}

// The line is committed while the group is still open, so that whatever this changes would be
// undone with the typing.
void Ledit::closeTypingGroup() {
    commitLine();
    if (std::exchange(state_.isTypingGroupOpen, false)) UndoEndGroup(store_);
}

// Replaces `removed` bytes at `column` of the caret's line and puts the caret behind what was
// inserted. Repeated edits of one line in a group add one undo record, since the store skips a
// change that repeats the last one; a typed word is thus undone as a whole.
void Ledit::editCaretLine(int column, int removed, std::string_view inserted) {
    const int line = state_.caret.line;
    const std::string edited = std::string{caretLine()}.replace(column, removed, inserted);
    // Asked before the store is written, so that a refusal leaves the line as it was. The answer
    // is kept in agreesToUtf8_.
    if (turnsUtf8(line, line, edited) && !(agreesToUtf8_ = agreesToUtf8())) return window_.beep();
    LineStoreReplace(store_, line, edited);
    state_.isLineDirty = true;
    window_.repaintLines(line, line);
    placeCaret({line, column + LengthOf(inserted)});
    revealCaret();
    markChanged();
}

void Ledit::typeText(std::string_view utf8) {
    if (utf8.empty()) return;
    // Spelt as a whole, so that a word is stored as it would be pasted.
    const std::string bytes = spell(utf8);
    const bool isAscii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // If spell gives text beyond ASCII back unchanged although the document is in the code page,
    // that text is still UTF-8, and the document has to be converted to take it.
    const bool needsUtf8 = reading() == TextReading::CodePage && bytes == utf8 && !isAscii;
    const bool isInUtf8 = reading() == TextReading::Utf8 || needsUtf8;
    if (needsUtf8 && mayEdit()) {
        if (!agreesToUtf8()) return window_.beep();
        if (!openTypingGroup()) return;  // the document's conversion and what is typed are undone together
        convertToUtf8();
        state_.isModified = true;
    }
    // The bytes are cut up by their own encoding, and each character goes through typeCharacter,
    // which checks the room in the line for it alone.
    for (int at = 0; at < LengthOf(bytes);) {
        const std::string_view character = CharacterAt(bytes, at, isInUtf8 ? TextReading::Utf8 : TextReading::CodePage);
        typeCharacter(character);
        at += LengthOf(character);
    }
}

void Ledit::typeCharacter(std::string_view character) {
    if (character.empty() || !mayEdit()) return;
    // The cast matters: where char is signed, bytes from 0x80 up would be negative and pass for
    // control characters.
    const bool isControl = static_cast<unsigned char>(character[0]) < ' ';
    // Of the control characters only CR and tab go on, and a tab is dropped when the selection
    // spans lines, because pressKey shifts those lines instead.
    if (isControl && character != "\r" && (character != "\t" || LEM_GETSEL().spansLines())) return;

    // Checked before openTypingGroup, so that the beep leaves the text unchanged. A selection that
    // spans lines frees at least one when it is deleted, and so makes room for the new line.
    const bool hasNoRoom = character == "\r" && lineCount() == kMostLines && !LEM_GETSEL().spansLines();
    if (hasNoRoom) return window_.beep();

    // "\x7F" is not below a space and so gets this far; it deletes the selection but inserts
    // nothing.
    if (!openTypingGroup() || character == "\x7F") return;
    if (character == "\r") return splitLine();
    // Measured after the selection is gone, since its deletion may have made room.
    if (LengthOf(caretLine()) + LengthOf(character) > state_.maxLineLength) return window_.beep();

    const int column = state_.caret.column;
    // When overwriting, the character at the caret is removed; at the end of the line that is an
    // empty one of length 0, and the new character is appended.
    editCaretLine(column, state_.isInserting ? 0 : LengthOf(CharacterAt(caretLine(), column, reading())), character);
}

// With automatic indentation the new line gets the blanks that the old one starts with, in place
// of those behind the caret. Splitting "    ab cd" at column 6 gives "    ab" and "    cd", with
// the caret at column 4.
void Ledit::splitLine() {
    const auto [line, column] = state_.caret;
    // A copy, because the tail still points into it after the stored line has been replaced.
    const std::string text{caretLine()};
    const int indent = state_.autoIndents ? LeadingBlanks(text) : 0;
    std::string_view tail = std::string_view{text}.substr(column);
    if (state_.autoIndents) tail.remove_prefix(LeadingBlanks(tail));

    // The upper line is replaced in place and so keeps its mark and user bytes; the inserted one
    // starts with a normal mark and zeroed bytes.
    LineStoreReplace(store_, line, text.substr(0, column));
    LineStoreInsert(store_, line + 1, text.substr(0, indent).append(tail));
    state_.isLineDirty = true;
    placeCaret({line + 1, indent});
    relayout();
    revealCaret();
    markChanged();
}

// Expects the caret on the upper of the two lines; its column plays no part. Both deleteForward
// and deleteBackward end here when a line end is to go.
void Ledit::joinNextLine() {
    const int line = state_.caret.line;
    std::string joined{caretLine()};
    std::string_view next = LEM_GETLINE(line + 1);
    // Refuses a sum equal to the limit as well, which leaves one byte for the space that may be
    // added below.
    if (line == lineCount() - 1 || LengthOf(joined) + LengthOf(next) >= state_.maxLineLength) return window_.beep();

    const bool keepsNextLine = joined.empty();
    // The lower line's indentation shrinks to one space at most: "foo" and "    bar" give "foo
    // bar", and so do "foo " and "    bar". If the upper line is empty, the indentation stays.
    if (const int blanks = LeadingBlanks(next); !keepsNextLine && blanks > 0 && state_.autoIndents) {
        next.remove_prefix(blanks);
        if (!next.empty() && !IsBlank(joined.back())) joined += ' ';
    }
    joined.append(next);
    if (turnsUtf8(line, line + 1, joined) && !(agreesToUtf8_ = agreesToUtf8())) return window_.beep();
    if (keepsNextLine) {
        LineStoreDelete(store_, line);  // This way round, the next line keeps its breakpoint.
    } else {
        LineStoreReplace(store_, line, joined);
        LineStoreDelete(store_, line + 1);
    }
    state_.isLineDirty = true;
    relayout();
    revealCaret();
    markChanged();
}

// Called only when nothing is selected. The column taken here relies on that, as openTypingGroup
// would otherwise delete the selection and move the caret.
void Ledit::deleteForward(bool toLineEnd) {
    if (!mayEdit()) return;
    const int column = state_.caret.column;
    const int rest = LengthOf(caretLine()) - column;
    if (toLineEnd) return rest == 0 ? window_.beep() : editCaretLine(column, rest, "");

    if (!openTypingGroup()) return;
    if (rest == 0) return joinNextLine();
    editCaretLine(column, LengthOf(CharacterAt(caretLine(), column, reading())), "");
}

void Ledit::deleteBackward(bool byWord) {
    if (!mayEdit()) return;
    // The end is never before the start, so an end at the very beginning means that nothing is
    // selected and nothing stands before the caret.
    if (LEM_GETSEL().end == TextPosition{}) return window_.beep();

    if (!openTypingGroup()) return;
    const auto target = positionBefore(byWord);
    // Deleting the selection may have brought the caret to the start of the text; that deletion is
    // then all there is to do.
    if (!target) return;
    if (target->line == state_.caret.line) {
        return editCaretLine(target->column, state_.caret.column - target->column, "");
    }
    // Deleting backwards over a line end is the same as deleting forwards from the end of the line
    // above.
    placeCaret(*target);
    joinNextLine();
}

// Adds or removes one tab at the start of each selected line, as a single undo step.
void Ledit::shiftLines(bool outdent) {
    if (!mayEdit()) return;
    beginGroup();
    const LeditRange selection = LEM_GETSEL();
    TextPosition anchor = state_.anchor;
    TextPosition caret = state_.caret;
    for (int line = selection.start.line; line <= selection.end.line; ++line) {
        const std::string text{LEM_GETLINE(line)};
        // Outdenting passes over lines that do not start with a tab, and indenting passes over
        // those already at the length limit.
        if (outdent ? !text.starts_with('\t') : LengthOf(text) >= state_.maxLineLength) continue;

        LineStoreReplace(store_, line, outdent ? text.substr(1) : '\t' + text);
        // Both ends follow the text of a line that was changed: on indenting, column 3 becomes 4.
        // On a skipped line they stay.
        for (TextPosition* end : {&anchor, &caret}) {
            if (end->line == line) end->column += outdent ? -1 : +1;
        }
    }
    select(anchor, caret);
    window_.repaintLines(selection.start.line, selection.end.line);
    endGroup();
    revealCaret();
    markChanged();
}

}  // namespace kx::editor
