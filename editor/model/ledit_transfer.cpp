// How text enters and leaves the edit control in bulk: the clipboard, files, and the whole text.
#include <algorithm>
#include <utility>

#include "editor/model/characters.h"
#include "editor/model/ledit.h"
#include "editor/model/texts.h"
#include "platform/files/whole_file.h"
#include "platform/text/line_ends.h"
#include "platform/text/utf8.h"

namespace kx::editor {
namespace {

constexpr size_t kClipboardLimit = 65536;

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; });
}

std::string TextOf(const Ledit& edit, LeditRange range) {
    std::string text;
    for (int line = range.start.line; line <= range.end.line; ++line) {
        std::string_view part = edit.LEM_GETLINE(line);
        // The end is cut off before the start, because both columns count from the start of the
        // whole line. Columns 2 to 5 of "abcdef" give "abcde" and then "cde".
        if (line == range.end.line) part = part.substr(0, range.end.column);
        if (line == range.start.line) part.remove_prefix(range.start.column);
        text += part;
        if (line != range.end.line) text += "\r\n";
    }
    return text;
}

}  // namespace

std::string Ledit::selectedText() const {
    return TextOf(*this, LEM_GETSEL());
}

std::string Ledit::text() const {
    return TextOf(*this, {{}, {lineCount() - 1, LEM_GETLINELENGTH(lineCount() - 1)}});
}

// Turns UTF-8 into the document's own encoding. ASCII has the same bytes in both and needs no
// conversion.
std::string Ledit::spell(std::string_view utf8) const {
    if (IsAscii(utf8) || reading() == TextReading::Utf8) return std::string{utf8};
    return platform::FromUtf8Losslessly(utf8);
}

// Appends as much as the line limit allows and says whether that was all. The cut falls on the
// start of a character: with room for 3 bytes, two characters of two bytes each leave only the
// first.
bool Ledit::appendWithinLimit(std::string& line, std::string_view text) const {
    const int room = state_.maxLineLength - LengthOf(line);
    const bool fits = std::cmp_less_equal(text.size(), room);
    line += fits ? text : text.substr(0, CharacterStart(text, room, reading()));
    return fits;
}

void Ledit::reportTruncation() {
    window_.beep();
    window_.LeditMessageBox(EditorText(TextId::LinesTruncated, {std::to_string(state_.maxLineLength)}));
}

// Returns true if the joined line had to be cut, not if something was deleted; callers use it to
// decide on the warning. It leaves the caret at the start of the former selection.
bool Ledit::deleteSelection() {
    const auto [start, end] = LEM_GETSEL();
    if (start == end) return false;

    bool fits = true;
    int firstDeleted = start.line;
    if (start.column != 0 || end.column != 0) {
        std::string joined{LEM_GETLINE(start.line).substr(0, start.column)};
        fits = appendWithinLimit(joined, LEM_GETLINE(end.line).substr(end.column));
        LineStoreReplace(store_, start.line, joined);
        ++firstDeleted;
    }
    // The index stays the same, as each deletion moves the following line up to it.
    for (int count = end.line - start.line; count > 0; --count) LineStoreDelete(store_, firstDeleted);

    placeCaret(start);
    relayout();
    window_.notify(LeditNotification::LineCommitted);
    markChanged();
    return !fits;
}

// Starts a transfer: LeditInsertText may then be called any number of times, and LeditEndTransfer
// must follow even if an insertion failed, because it puts back the text set aside from behind the
// caret and closes the undo group.
Ledit::Transfer Ledit::LeditBeginTransfer() {
    beginGroup();
    return {.isTruncated = deleteSelection()};
}

bool Ledit::LeditInsertText(Transfer& transfer, std::string_view text) {
    std::string kept{text};
    // Lines are split at LF alone, so CR LF works as it is, but a lone CR would vanish; load and
    // LeditInsertFile normalise the line ends first.
    std::erase_if(kept, [](char c) { return c == '\r' || c == '\0'; });
    if (kept.empty()) return true;

    int line = state_.caret.line;
    std::string current{caretLine().substr(0, state_.caret.column)};
    // What stands behind the caret waits in the transfer until its end. Inserting "a\nb" at column
    // 1 of "xy" gives "xa" and "b", and the tail "y" later makes the latter "by". On a further
    // call the caret is at the end of its line, and nothing is added to the tail.
    transfer.tail.insert(0, caretLine().substr(state_.caret.column));

    bool isComplete = true;
    for (std::string_view rest = kept;;) {
        const size_t lineEnd = rest.find('\n');
        if (!appendWithinLimit(current, rest.substr(0, lineEnd))) transfer.isTruncated = true;
        LineStoreReplace(store_, line, current);
        if (lineEnd == std::string_view::npos) break;

        // The store refuses a line beyond kMostLines. What was inserted up to then stays, and
        // false is returned.
        isComplete = LineStoreInsert(store_, line + 1, "") >= 0;
        if (!isComplete) break;
        ++line;
        current.clear();
        rest.remove_prefix(lineEnd + 1);
    }
    placeCaret({line, LengthOf(current)});
    state_.isLineDirty = true;
    markChanged();
    return isComplete;
}

// The tail is joined on without moving the caret, which therefore ends up between the inserted
// text and the tail.
void Ledit::LeditEndTransfer(Transfer& transfer) {
    if (!transfer.tail.empty()) {
        std::string joined{caretLine()};
        if (!appendWithinLimit(joined, transfer.tail)) transfer.isTruncated = true;
        LineStoreReplace(store_, state_.caret.line, joined);
    }
    relayout();
    endGroup();
    revealCaret();
    if (transfer.isTruncated) reportTruncation();
}

void Ledit::replaceSelection(std::string_view text) {
    if (!mayEdit()) return;
    Transfer transfer = LeditBeginTransfer();
    if (!LeditInsertText(transfer, text)) window_.beep();
    LeditEndTransfer(transfer);
}

bool Ledit::copySelection() {
    closeTypingGroup();
    const LeditRange selection = LEM_GETSEL();
    if (selection.isEmpty()) return false;

    // Each line is reckoned with three bytes more than its text, of which the line ends between them are two.
    const std::string text = selectedText();
    // The sum must stay below the limit: in a selection within one line, 65532 bytes are still
    // copied and 65533 are not.
    if (text.size() + (selection.end.line - selection.start.line) + 3 >= kClipboardLimit) {
        window_.LeditMessageBox(EditorText(TextId::SelectionTooLarge));
        return false;
    }
    window_.setClipboardText(text);
    return true;
}

void Ledit::LeditCopy() {
    copySelection();
}

void Ledit::LeditCut() {
    // Text that did not reach the clipboard is not deleted.
    if (!mayEdit() || !copySelection()) return;
    // A transfer with nothing inserted deletes the selection and joins what is left.
    Transfer transfer = LeditBeginTransfer();
    LeditEndTransfer(transfer);
}

void Ledit::LeditPaste() {
    const auto text = window_.clipboardText();
    if (!text) return;
    // The size is that in the document's encoding, which may differ from the size in UTF-8.
    if (spell(*text).size() + 1 >= kClipboardLimit) {
        if (mayEdit()) window_.LeditMessageBox(EditorText(TextId::ClipboardTooLarge));
        return;
    }
    if (!mayEdit()) return;
    // Asked before anything changes, so that a refusal leaves the selection as it was.
    const bool needsUtf8 = this->needsUtf8(*text);
    if (needsUtf8 && !agreesToUtf8()) return window_.beep();
    Transfer transfer = LeditBeginTransfer();
    if (needsUtf8) {
        convertToUtf8();
        state_.isModified = true;
    }
    // Spelt again only now, because the conversion and the deletion of the selection may have
    // changed the document's reading.
    if (!LeditInsertText(transfer, spell(*text))) window_.beep();
    LeditEndTransfer(transfer);
}

bool Ledit::load(std::string_view text) {
    std::string lines{text};
    platform::NormaliseLineEnds(lines);
    // A text has one line more than it has line ends. This comes before LeditClear, so that a
    // refusal here changes nothing.
    if (std::count(lines.begin(), lines.end(), '\n') >= kMostLines) return false;

    LeditClear();
    // Loading is not recorded, so that undo cannot take the loaded text away again.
    UndoPause(store_);
    Transfer transfer;
    LeditInsertText(transfer, lines);
    UndoResume(store_);
    takeReading();  // A file is read as it would be compiled, whatever its lines' length.
    state_.isModified = false;
    // The caret may leave the inserted text before the transfer ends, as the control was empty and
    // there is no tail to put back.
    placeCaret({});
    LeditEndTransfer(transfer);
    return true;
}

bool Ledit::LeditInsertFile(const std::string& path) {
    if (!mayEdit()) return false;
    auto text = platform::ReadWholeFile(path);
    // A file is read as it would be compiled, and takes the document's encoding, or gives it UTF-8 if the user agrees.
    const bool needsUtf8 =
        text && platform::ReadingOf(*text) == TextReading::Utf8 && reading() == TextReading::CodePage;
    if (needsUtf8 && !agreesToUtf8()) {
        window_.beep();
        return false;
    }
    Transfer transfer = LeditBeginTransfer();
    if (needsUtf8) {
        convertToUtf8();
    } else if (text && reading() == TextReading::Utf8) {
        text = ToDisplayUtf8(*text, TextReading::CodePage);
    }
    if (text) platform::NormaliseLineEnds(*text);
    const bool isComplete = text && LeditInsertText(transfer, *text);
    LeditEndTransfer(transfer);
    return isComplete;
}

bool Ledit::LeditSaveFile(const std::string& path) const {
    return !platform::ReplaceFile(path, text());
}

// Typing is finished first, so that it does not share an undo group with the file operation.
bool Ledit::LEM_FILE(FileOperation operation, const std::string& path) {
    closeTypingGroup();
    switch (operation) {
        case FileOperation::Insert: return LeditInsertFile(path);
        case FileOperation::Save: return LeditSaveFile(path);
        case FileOperation::Clear: LeditClear(); return true;
        case FileOperation::Load: {
            // The text is cleared before the file is read, so a file that cannot be read leaves an
            // empty control.
            LeditClear();
            const auto text = platform::ReadWholeFile(path);
            return text && load(*text);
        }
    }
    return false;
}

}  // namespace kx::editor
