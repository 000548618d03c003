// The text of the edit control, line by line, with each line's mark and the undo journal.
//
// The lines are split at a movable boundary, so that inserting and deleting cost only the distance from the previous
// change. The journal holds one step: undoing it leaves its inverse, and so a second undo redoes.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/utf8.h"

namespace kx::editor {

/// Lines count from 0, and columns are byte offsets.
struct TextPosition {
    int line = 0;
    int column = 0;

    auto operator<=>(const TextPosition&) const = default;
};

/// The colour item that a line is painted with. `Selected` is an item but never a line's mark.
enum class LineMark : uint8_t { Normal, Selected, Traced, Error, Breakpoint };

inline constexpr int kMostLines = 65535;

struct LineBlock {
    std::string text;  ///< Without a line end.
    LineMark mark = LineMark::Normal;
    std::string userBytes;
};

struct UndoRecord {
    enum class Kind { Inserted, Deleted, Changed };

    Kind kind;
    int line;
    std::string savedText;
};

/// What a text's bytes allow: nothing beyond ASCII, well-formed UTF-8 beyond it, or bytes of the code page.
enum class TextBytes : uint8_t { Ascii, Utf8, CodePage };

struct LineStore {
    size_t userByteCount = 0;
    std::vector<LineBlock> back;   ///< The lines before the boundary.
    std::vector<LineBlock> front;  ///< The others, the last line first.

    std::vector<UndoRecord> journal;  ///< The oldest first.
    bool isGroupOpen = false;
    bool isRecording = true;
    TextPosition savedCaret;

    /// What the whole text holds, once asked for; forgotten at each change.
    mutable std::optional<TextBytes> bytes;
    /// How a text within ASCII reads, which either encoding could: as the document read until its last byte beyond
    /// ASCII went, so that what comes next is stored in the encoding that the document had.
    platform::TextReading asciiReading = platform::TextReading::CodePage;
    /// That of the text before the journal's step, which undoing the step brings back.
    platform::TextReading asciiReadingBeforeStep = platform::TextReading::CodePage;
};

/// A store without lines. Each line will carry that many bytes for the caller, at first 0.
LineStore LineStoreCreate(size_t userByteCount);

/// Gives the new line that index; -1 or an index past the end appends. Returns the index, or -1 when the store is full.
int LineStoreInsert(LineStore& store, int index, std::string_view text);
bool LineStoreDelete(LineStore& store, int index);
/// The line keeps its mark and its user bytes.
bool LineStoreReplace(LineStore& store, int index, std::string_view text);
/// Moves the boundary to just before a line.
void LineStoreSeek(LineStore& store, int index);

int LineStoreGetCount(const LineStore& store);
/// How the text is read: as UTF-8 when it is well-formed UTF-8 with a byte beyond ASCII, as `asciiReading` when it has
/// none, and else byte by byte in the code page. A script file is read so when it is compiled, and saved as it is read.
platform::TextReading LineStoreGetReading(const LineStore& store);
/// Empty for a line that does not exist. Good until the store is next changed.
std::string_view LineStoreGetText(const LineStore& store, int index);
/// -1 for a line that does not exist.
int LineStoreGetLength(const LineStore& store, int index);
LineMark LineStoreGetMark(const LineStore& store, int index);
bool LineStoreSetMark(LineStore& store, int index, LineMark mark);
std::string_view LineStoreGetUserBytes(const LineStore& store, int index);
bool LineStoreSetUserBytes(LineStore& store, int index, std::string_view bytes);

/// The changes until `UndoEndGroup` become the one step that can be undone. Outside a group each change is that step.
void UndoBeginGroup(LineStore& store, TextPosition caret);
void UndoEndGroup(LineStore& store);
void UndoPause(LineStore& store);
void UndoResume(LineStore& store);
bool UndoCanUndo(const LineStore& store);

/// Undoes the step, and returns where the caret was before it. A line that comes back has no mark and no user bytes.
TextPosition UndoApply(LineStore& store, TextPosition caret);

}  // namespace kx::editor
