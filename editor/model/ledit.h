// The edit control without its window: text, selection, scrolling, and what keys, mouse and clipboard do to them.
//
// Every change goes straight into the line store. The caret's line is "dirty" from a keystroke until it is committed,
// which happens when the caret leaves it or another kind of operation begins.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/model/ledit_layout.h"
#include "editor/model/line_store.h"

namespace kx::editor {

struct LeditRange {
    TextPosition start;
    TextPosition end;

    bool isEmpty() const { return start == end; }
    bool spansLines() const { return start.line != end.line; }
    bool operator==(const LeditRange&) const = default;
};

/// As a line, the last one (for a mark: the caret's); as a column, the end of the line.
inline constexpr int kLast = -1;
inline constexpr int kCaretLine = -1;

enum class LeditNotification { Change, HorizontalScroll, VerticalScroll, CaretMoved, LineCommitted, LineCount };

/// What the control needs of the window that shows it.
class LeditWindow {
public:
    virtual void notify(LeditNotification notification) = 0;
    virtual bool parentAllowsEdit() = 0;
    virtual void repaintLines(int first, int last) = 0;
    virtual void beep() = 0;
    virtual void LeditMessageBox(const std::string& warning) = 0;
    /// Whether a document in the code page may become UTF-8, for a change that the code page cannot hold as shown.
    virtual bool mayConvertToUtf8() = 0;
    /// Clipboard text is in UTF-8, with CR LF between its lines.
    virtual std::optional<std::string> clipboardText() = 0;
    virtual void setClipboardText(std::string_view text) = 0;

protected:
    ~LeditWindow() = default;
};

enum class Key { Left, Right, Up, Down, Home, End, PageUp, PageDown, Insert, Delete, Backspace, Tab };

struct Modifiers {
    bool shift = false;
    bool control = false;
};

enum class FileOperation { Insert = 1, Clear, Load, Save };

struct LeditState {
    TextPosition anchor;
    TextPosition caret;
    int lineCount = 1;  ///< As last announced.
    int maxLineLength = 511;
    bool isLineDirty = false;
    bool isModified = false;
    bool isInserting = true;
    bool isTypingGroupOpen = false;
    bool autoIndents = true;
    bool isEditable = true;
    std::optional<double> rememberedOffset;   ///< Where Up and Down aim.
    std::array<uint16_t, 2> reservedWords{};  ///< The parent's to set; the control makes nothing of them.
};

class Ledit {
public:
    explicit Ledit(LeditWindow& window);

    const LeditState& state() const { return state_; }
    const LeditLayout& layout() const { return layout_; }
    TextPosition caret() const { return state_.caret; }
    int lineCount() const { return LineStoreGetCount(store_); }
    void setModified(bool isModified) { state_.isModified = isModified; }

    // Settings.
    void LEM_SETAUTOINDENT(bool isOn) { state_.autoIndents = isOn; }
    void LEM_SETEDITABLE(bool isEditable) { state_.isEditable = isEditable; }
    void LEM_SETMAXLINE(int length) { state_.maxLineLength = length; }
    void LEM_SETTABSIZE(int size);
    void setReservedWord(size_t index, uint16_t value);
    void setFont(FontMeasures font);
    void resize(int width, int height);

    // Lines. A line has one user byte.
    std::string_view LEM_GETLINE(int line) const { return LineStoreGetText(store_, line); }
    int LEM_GETLINELENGTH(int line) const { return static_cast<int>(LEM_GETLINE(line).size()); }
    std::string_view LEM_GETUSERBYTES(int line) const { return LineStoreGetUserBytes(store_, line); }
    bool LEM_SETUSERBYTES(int line, std::string_view bytes) { return LineStoreSetUserBytes(store_, line, bytes); }
    LineMark LEM_GETMARK(int line) const;
    bool LEM_SETMARK(int line, LineMark mark);

    // Selection and scrolling.
    /// Ordered, whichever way it was made.
    LeditRange LEM_GETSEL() const;
    /// The start becomes the anchor, and the end the caret.
    void LEM_SETSEL(LeditRange range);
    void LEM_SHOWLINE(int line, bool centred);
    /// Moves the caret, and unless `extend` the anchor too, and brings it into view.
    void LeditSetSelection(TextPosition position, bool extend);
    std::string selectedText() const;
    TextPosition positionAt(double x, int y) const;
    int horizontalRange() const { return state_.maxLineLength * 3 / 2; }
    void scrollTo(int topLine, int firstColumn);

    // The mouse and the keyboard.
    void selectWord(bool extend);
    /// One step of a drag whose pointer rests outside the window: the further out, the longer.
    void dragOutside(int x, int y);
    void pressKey(Key key, Modifiers modifiers = {});
    /// One character, as its bytes. A carriage return splits the line.
    void typeCharacter(std::string_view character);
    /// Ends the run of keystrokes that is undone as one.
    void closeTypingGroup();
    bool canUndo() const { return UndoCanUndo(store_); }
    bool undo();

    // Text in bulk.
    void LeditCopy();
    void LeditCut();
    void LeditPaste();
    void replaceSelection(std::string_view text);
    void LeditClear();
    /// Takes the place of the whole text, and cannot be undone. False, with nothing changed, for too many lines. Lines
    /// may end in CR LF, LF or CR.
    bool load(std::string_view text);
    /// With CR LF between the lines.
    std::string text() const;
    bool LEM_FILE(FileOperation operation, const std::string& path = {});
    /// How the text is read and shown: in UTF-8 or in the code page, throughout (LineStoreGetReading).
    platform::TextReading reading() const { return LineStoreGetReading(store_); }
    /// The bytes to store or search for, given what the user typed or pasted. A document in UTF-8 takes it as it is;
    /// one in the code page takes it in the code page, as text from outside enters a script in Windows-1252, but for
    /// text that the code page cannot spell so that it reads back as it came, which it takes in UTF-8 (see admit).
    std::string spell(std::string_view utf8) const;
    /// Makes a document in the code page UTF-8, its whole text converted as one change, when `utf8`, which the user
    /// is about to store, cannot be spelt in the code page: a document holds one encoding only. The user is asked
    /// first; false when the document stays in the code page, which `utf8` then cannot enter.
    bool admit(std::string_view utf8);
    /// What the user typed or an input method gave, in UTF-8, typed a character at a time.
    void typeText(std::string_view utf8);

    // For find and replace.
    /// Asks whether the text may be changed; a read-only control beeps.
    bool mayEdit();
    void beginGroup();
    /// There may be thousands of these in a group, so the parent hears of the changes and of the caret only at the end.
    void rewriteLine(int line, std::string_view text, int caretColumn);
    void endGroup();
    void announceRewrites();

private:
    /// Of one paste or the like, between its beginning and its end.
    struct Transfer {
        std::string tail;  ///< What stood behind the caret, and goes back behind the inserted text.
        bool isTruncated = false;
    };

    std::string_view caretLine() const { return LEM_GETLINE(state_.caret.line); }
    TextPosition clamped(TextPosition position) const;
    void select(TextPosition anchor, TextPosition caret);
    void placeCaret(TextPosition position) { select(position, position); }
    void revealCaret();
    void repaintAll() { window_.repaintLines(layout_.topLine, layout_.topLine + layout_.fullRows()); }
    void relayout();
    void commitLine();
    /// After each change of the user's. A document in the code page whose bytes would now read as UTF-8 (with the
    /// last byte that no UTF-8 has deleted, say) is converted to UTF-8, so that it looks as it did, and is saved so;
    /// but only once the user has agreed: until then the change is pending, and the end of its step asks.
    void markChanged();
    void keepOneEncoding();
    /// Asks about a pending change of encoding, where the step holds nothing but the change: converts, or takes the
    /// step back. False when it was taken back.
    bool settleEncoding();
    /// Settles the document's encoding as its text now reads, which a text within ASCII keeps.
    void takeReading();
    void convertToUtf8();
    /// Whether `utf8` needs the document in UTF-8.
    bool needsUtf8(std::string_view utf8) const;
    /// Whether putting `line` in the place of the lines `first` to `last` would make the document read as UTF-8.
    bool turnsUtf8(int first, int last, std::string_view line) const;
    /// Asks the user, before such a change; true when the document may become UTF-8.
    bool agreesToUtf8();

    std::optional<TextPosition> positionBefore(bool byWord) const;
    std::optional<TextPosition> positionAfter(bool byWord) const;
    void moveOrBeep(std::optional<TextPosition> target, bool extend);
    void moveVertically(int direction, Modifiers modifiers);
    void turnPage(int direction, Modifiers modifiers);

    /// False when the step was taken back: deleting the selection would have changed the document's encoding.
    bool openTypingGroup();
    void editCaretLine(int column, int removed, std::string_view inserted);
    void splitLine();
    void joinNextLine();
    void deleteForward(bool toLineEnd);
    void deleteBackward(bool byWord);
    void shiftLines(bool outdent);

    bool copySelection();
    /// Says whether the joined line had to be cut.
    bool deleteSelection();
    /// Appends as much as fits in a line, and says whether that was all.
    bool appendWithinLimit(std::string& line, std::string_view text) const;
    void reportTruncation();
    Transfer LeditBeginTransfer();
    bool LeditInsertText(Transfer& transfer, std::string_view text);
    void LeditEndTransfer(Transfer& transfer);
    bool LeditInsertFile(const std::string& path);
    bool LeditSaveFile(const std::string& path) const;

    LeditWindow& window_;
    LineStore store_;
    platform::TextReading reading_ = platform::TextReading::CodePage;  ///< As the text was read when last changed.
    bool agreesToUtf8_ = false;  ///< For the change being made, which would make the text read as UTF-8.
    LeditState state_;
    LeditLayout layout_;
};

}  // namespace kx::editor
