// The edit control's selection, scrolling, marks and mouse.
#include "editor/model/ledit.h"

#include <algorithm>
#include <utility>

#include "editor/model/characters.h"
#include "platform/text/utf8.h"

namespace kx::editor {
namespace {

// The store never starts without a line: clamping to `lineCount() - 1` elsewhere relies on there
// being at least one. Undo is paused so that inserting this line is not a step the user could take
// back.
LineStore OneEmptyLine() {
    LineStore store = LineStoreCreate(1);
    UndoPause(store);
    LineStoreInsert(store, 0, "");
    UndoResume(store);
    return store;
}

/// How far `place` lies outside 0..`size`, in steps of three `unit`s, with the sign of its side.
int StepsOutside(int place, int size, double unit) {
    // The cast rounds towards zero, so the extra 1 makes the first step begin right at the edge.
    // With a unit of 10, a place of -1 gives -1 and -45 gives -2; with a size of 100, a place of
    // 100 gives 1 and 160 gives 3.
    if (place < 0) return static_cast<int>(place / (3 * unit)) - 1;
    return place >= size ? static_cast<int>((place - size) / (3 * unit)) + 1 : 0;
}

}  // namespace

// The window is held by reference and must outlive the control.
Ledit::Ledit(LeditWindow& window) : window_(window), store_(OneEmptyLine()) {}

void Ledit::LeditClear() {
    // Ends the run of keystrokes while the store it belongs to is still there; the new store
    // brings no undo steps along.
    closeTypingGroup();
    store_ = OneEmptyLine();
    takeReading();
    state_.isModified = false;
    placeCaret({});
    relayout();
    scrollTo(0, 0);
}

void Ledit::LEM_SETTABSIZE(int size) {
    layout_.tabSize = ClampTabSize(size);
    repaintAll();
}

void Ledit::setReservedWord(size_t index, uint16_t value) {
    // An index above 1 throws std::out_of_range, and nothing is repainted.
    state_.reservedWords.at(index) = value;
    repaintAll();
}

void Ledit::setFont(FontMeasures font) {
    layout_.font = std::move(font);
    relayout();
}

void Ledit::resize(int width, int height) {
    layout_.width = width;
    layout_.height = height;
    // Goes through scrollTo for its limits, which repaints only if the position changes.
    scrollTo(std::min(layout_.topLine, lineCount() - 1), layout_.firstColumn);
}

void Ledit::relayout() {
    // The layout keeps its own copy of the reading, which must be fresh before anything is
    // measured or painted.
    layout_.reading = reading();
    layout_.topLine = std::min(layout_.topLine, lineCount() - 1);
    repaintAll();
    window_.notify(LeditNotification::HorizontalScroll);
    window_.notify(LeditNotification::VerticalScroll);
    window_.notify(LeditNotification::CaretMoved);
    // Stores the new count and compares the old one: with 10 announced and 8 lines now, the parent
    // is told once.
    if (std::exchange(state_.lineCount, lineCount()) != lineCount()) window_.notify(LeditNotification::LineCount);
}

LineMark Ledit::LEM_GETMARK(int line) const {
    return LineStoreGetMark(store_, line == kCaretLine ? state_.caret.line : line);
}

bool Ledit::LEM_SETMARK(int line, LineMark mark) {
    if (line == kCaretLine) line = state_.caret.line;
    if (!LineStoreSetMark(store_, line, mark)) return false;
    window_.repaintLines(line, line);
    return true;
}

LeditRange Ledit::LEM_GETSEL() const {
    return {std::min(state_.anchor, state_.caret), std::max(state_.anchor, state_.caret)};
}

void Ledit::LEM_SETSEL(LeditRange range) {
    for (TextPosition* end : {&range.start, &range.end}) {
        if (end->line == kLast) end->line = lineCount() - 1;
        if (end->column == kLast) end->column = state_.maxLineLength;
    }
    closeTypingGroup();
    select(range.start, range.end);
    revealCaret();
}

TextPosition Ledit::clamped(TextPosition position) const {
    // The line comes first, because the column is then fitted to that line's text.
    const int line = std::clamp(position.line, 0, lineCount() - 1);
    return {line, CharacterStart(LEM_GETLINE(line), position.column, reading())};
}

void Ledit::LeditSetSelection(TextPosition position, bool extend) {
    // A move to where the caret already is does not break up the run of keystrokes being undone as
    // one.
    if (clamped(position) != state_.caret) closeTypingGroup();
    select(extend ? state_.anchor : position, position);
    revealCaret();
}

void Ledit::select(TextPosition anchor, TextPosition caret) {
    anchor = clamped(anchor);
    caret = clamped(caret);
    // Forgotten even if nothing moves, so code that wants to keep the offset has to set it again
    // after selecting.
    state_.rememberedOffset.reset();
    if (anchor == state_.anchor && caret == state_.caret) return;
    // While the caret still stands on the old line, so that whoever is notified finds the line
    // that was edited.
    if (caret.line != state_.caret.line) commitLine();

    const auto [first, last] = std::minmax({state_.anchor.line, state_.caret.line, anchor.line, caret.line});
    state_.anchor = anchor;
    state_.caret = caret;
    window_.repaintLines(first, last);
    window_.notify(LeditNotification::CaretMoved);
}

void Ledit::revealCaret() {
    const double offset = layout_.offsetOf(caretLine(), state_.caret.column);
    scrollTo(layout_.topLineShowing(state_.caret.line), layout_.firstColumnShowing(offset));
}

void Ledit::scrollTo(int topLine, int firstColumn) {
    topLine = std::clamp(topLine, 0, lineCount());
    firstColumn = std::clamp(firstColumn, 0, horizontalRange());
    // Both positions are stored before the first notification, so a window that reads them back
    // sees the final state.
    const bool movesDown = std::exchange(layout_.topLine, topLine) != topLine;
    const bool movesAcross = std::exchange(layout_.firstColumn, firstColumn) != firstColumn;
    if (movesDown || movesAcross) repaintAll();
    if (movesDown) window_.notify(LeditNotification::VerticalScroll);
    if (movesAcross) window_.notify(LeditNotification::HorizontalScroll);
}

void Ledit::LEM_SHOWLINE(int line, bool centred) {
    line = std::clamp(line, 0, lineCount() - 1);
    // Centring near the top gives a negative line, such as 3 - 20 / 2 = -7, which scrollTo raises
    // to 0.
    scrollTo(centred ? line - layout_.fullRows() / 2 : layout_.topLineShowing(line), layout_.firstColumn);
}

TextPosition Ledit::positionAt(double x, int y) const {
    const int line = std::clamp(layout_.lineAt(y), 0, lineCount() - 1);
    return {line, layout_.columnAt(LEM_GETLINE(line), x - layout_.origin())};
}

void Ledit::selectWord(bool extend) {
    const TextPosition start{state_.caret.line, WordStart(caretLine(), state_.caret.column, reading())};
    const TextPosition end{state_.caret.line, WordEnd(caretLine(), state_.caret.column, reading())};
    if (extend) {
        // The caret moves away from the anchor: with the anchor at 10 and the caret at 4 in a word
        // from 2 to 6, it goes to 2.
        LeditSetSelection(state_.caret <= state_.anchor ? start : end, true);
    } else {
        LEM_SETSEL({start, end});
    }
}

void Ledit::dragOutside(int x, int y) {
    TextPosition target = state_.caret;
    // A pointer above or below moves by lines only, even if it is also beyond a side.
    if (const int lines = StepsOutside(y, layout_.height, layout_.font.lineHeight)) {
        target.line += lines;
    } else {
        const int columns = StepsOutside(x, layout_.width, layout_.font.averageWidth);
        const int wholeCharacter = LengthOf(CharacterAt(caretLine(), target.column, reading()));
        // Columns are bytes. One step right into a three-byte character would be clamped back to
        // its start and the drag would stall, so it moves at least 3. To the left, clamping
        // already lands on a character's start.
        target.column += columns > 0 ? std::max(columns, wholeCharacter) : columns;
    }
    LeditSetSelection(target, true);
}

bool Ledit::mayEdit() {
    if (!state_.isEditable) window_.beep();
    // A read-only control does not ask the parent, and a refusal by the parent makes no beep here.
    return state_.isEditable && window_.parentAllowsEdit();
}

void Ledit::commitLine() {
    // The flag is cleared before the notification, so a handler that leads back here does not send
    // it twice.
    if (std::exchange(state_.isLineDirty, false)) window_.notify(LeditNotification::LineCommitted);
}

void Ledit::markChanged() {
    // Uses up the user's agreement, so it must run before that is cleared.
    keepOneEncoding();
    agreesToUtf8_ = false;  // An answer holds for the one change that it was asked for.
    state_.isModified = true;
    window_.notify(LeditNotification::Change);
}

void Ledit::keepOneEncoding() {
    if (reading_ == TextReading::CodePage && reading() == TextReading::Utf8) {
        // Returning here leaves `reading_` at the code page while the store reads as UTF-8. That
        // difference is the pending change which settleEncoding looks for.
        if (!std::exchange(agreesToUtf8_, false)) return;
        convertToUtf8();
    }
    takeReading();
    layout_.reading = reading_;
}

bool Ledit::settleEncoding() {
    if (reading_ != TextReading::CodePage || reading() != TextReading::Utf8) return true;
    if (agreesToUtf8_ || agreesToUtf8()) {
        agreesToUtf8_ = true;
        keepOneEncoding();
        return true;
    }
    // Takes back the step just made, and its caret with it; only then does the text read as
    // before, so takeReading has to follow.
    placeCaret(UndoApply(store_, state_.caret));
    store_.journal.clear();  // What was refused is no step to redo.
    takeReading();
    relayout();
    window_.notify(LeditNotification::LineCommitted);
    window_.beep();
    return false;
}

bool Ledit::needsUtf8(std::string_view utf8) const {
    const bool isAscii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // A code page that can hold the text spells it in other bytes, so an unchanged result means
    // that it could not.
    return !isAscii && reading() == TextReading::CodePage && spell(utf8) == utf8;
}

bool Ledit::turnsUtf8(int first, int last, std::string_view line) const {
    // As agreed, or as read: a text without a byte beyond ASCII is in either encoding.
    if (reading_ != TextReading::CodePage || !platform::IsWellFormedUtf8(line)) return false;
    bool isBeyondAscii = platform::ReadingOf(line) == TextReading::Utf8;
    // Else the text read as the code page with these lines too: so it does when typing ASCII, without looking further.
    bool replacesIllFormed = false;
    for (int replaced = first; replaced <= last; ++replaced) {
        replacesIllFormed = replacesIllFormed || !platform::IsWellFormedUtf8(LEM_GETLINE(replaced));
    }
    if (!replacesIllFormed && !isBeyondAscii) return false;
    for (int other = 0; other < lineCount(); ++other) {
        if (other >= first && other <= last) continue;
        const std::string_view text = LEM_GETLINE(other);
        if (!platform::IsWellFormedUtf8(text)) return false;
        isBeyondAscii = isBeyondAscii || platform::ReadingOf(text) == TextReading::Utf8;
    }
    return isBeyondAscii;
}

bool Ledit::agreesToUtf8() {
    // The question's box takes the focus, which must not end the run of keystrokes half way.
    const bool isTyping = std::exchange(state_.isTypingGroupOpen, false);
    const bool agrees = window_.mayConvertToUtf8();
    state_.isTypingGroupOpen = isTyping;
    return agrees;
}

void Ledit::takeReading() {
    // The store gets the reading too, so a text whose last byte beyond ASCII is deleted keeps its
    // encoding.
    reading_ = store_.asciiReading = reading();
}

void Ledit::convertToUtf8() {
    const auto converted = [&](TextPosition position) {
        return TextPosition{position.line, LengthOf(ToDisplayUtf8(LEM_GETLINE(position.line).substr(0, position.column),
                                                                  TextReading::CodePage))};
    };
    // Worked out before any line changes, since columns count bytes: behind "aéb", column 3 in
    // Windows-1252 becomes column 4 in UTF-8.
    const TextPosition anchor = converted(state_.anchor), caret = converted(state_.caret);
    for (int line = 0; line < lineCount(); ++line) {
        const std::string_view text = LEM_GETLINE(line);
        if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            LineStoreReplace(store_, line, ToDisplayUtf8(text, TextReading::CodePage));
    }
    reading_ = store_.asciiReading = TextReading::Utf8;
    // Set directly, since the old columns no longer fit the text; relayout announces the caret.
    // Marking the document as modified is left to the callers.
    state_.anchor = anchor;
    state_.caret = caret;
    state_.rememberedOffset.reset();
    relayout();
    repaintAll();
}

bool Ledit::admit(std::string_view utf8) {
    if (!needsUtf8(utf8)) return true;
    if (!agreesToUtf8()) return false;
    convertToUtf8();
    state_.isModified = true;
    return true;
}

void Ledit::beginGroup() {
    // Keeps earlier keystrokes out of the new group, as a step of their own.
    closeTypingGroup();
    UndoBeginGroup(store_, state_.caret);
}

void Ledit::endGroup() {
    commitLine();
    // Settled while the group is still open, so that a conversion is undone together with the
    // change that caused it. After a refusal there is no group left to end.
    if (settleEncoding()) UndoEndGroup(store_);
}

void Ledit::rewriteLine(int line, std::string_view text, int caretColumn) {
    LineStoreReplace(store_, line, text);
    // The old selection is still needed here, to repaint the lines that lose their highlight.
    const LeditRange selection = LEM_GETSEL();
    window_.repaintLines(selection.start.line, selection.end.line);
    window_.repaintLines(line, line);
    // Bypasses `select`, which would announce the caret each time. The column refers to the new
    // text, so the store is changed first.
    state_.anchor = state_.caret = clamped({line, caretColumn});
    state_.rememberedOffset.reset();
    state_.isModified = true;
    window_.notify(LeditNotification::LineCommitted);
}

void Ledit::announceRewrites() {
    revealCaret();
    window_.notify(LeditNotification::CaretMoved);
    // A refused change of encoding has emptied the journal, and then there is no change to report.
    if (canUndo()) markChanged();
}

bool Ledit::undo() {
    // First, so that the latest keystrokes are a complete step and can be undone.
    closeTypingGroup();
    if (!canUndo()) {
        window_.beep();
        return false;
    }
    if (!mayEdit()) return false;

    placeCaret(UndoApply(store_, state_.caret));
    // Accepts the encoding that the restored text has, so markChanged finds nothing pending and
    // does not convert it again.
    takeReading();
    relayout();
    revealCaret();
    window_.notify(LeditNotification::LineCommitted);
    markChanged();
    return true;
}

}  // namespace kx::editor
