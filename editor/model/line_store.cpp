/*
 * Keeps the lines in two stacks that meet at the place of the last insertion or deletion, so that
 * further ones nearby move few lines. Each change of text first adds a record to the journal and
 * drops the cached kind of bytes. The journal holds one step, a single change or a group, and
 * UndoApply replays it backwards while recording the inverse, so that undoing twice restores the
 * change.
 */
#include "editor/model/line_store.h"

#include <utility>

namespace kx::editor {
namespace {

template <typename Store>
auto FindLine(Store& store, int index) -> decltype(store.back.data()) {
    if (index < 0 || index >= LineStoreGetCount(store)) return nullptr;
    if (std::cmp_less(index, store.back.size())) return &store.back[index];
    return &store.front[LineStoreGetCount(store) - 1 - index];
}

void MoveLastLine(std::vector<LineBlock>& from, std::vector<LineBlock>& to) {
    to.push_back(std::move(from.back()));
    from.pop_back();
}

// Must run before the change, as it saves the text that is about to go. Outside a group, each
// change drops the journal and becomes a step of its own.
void UndoRecordChange(LineStore& store, UndoRecord::Kind kind, int line) {
    if (!store.isRecording) return;
    if (!store.isGroupOpen) {
        store.journal.clear();
        store.asciiReadingBeforeStep = store.asciiReading;
    }

    // The earlier record already holds the text to go back to, so a run of changes to one line
    // needs no more. Only the last record is compared; a change elsewhere in between starts a new
    // one.
    const bool repeatsChange = kind == UndoRecord::Kind::Changed && !store.journal.empty() &&
                               store.journal.back().kind == kind && store.journal.back().line == line;
    if (repeatsChange) return;

    const std::string_view saved = kind == UndoRecord::Kind::Inserted ? "" : LineStoreGetText(store, line);
    store.journal.push_back({kind, line, std::string{saved}});
}

}  // namespace

LineStore LineStoreCreate(size_t userByteCount) {
    return {.userByteCount = userByteCount};
}

// Moves the gap so that, for an index from 0 to the line count, exactly that many lines are in
// back. The line at the index is then the last of front.
void LineStoreSeek(LineStore& store, int index) {
    while (std::cmp_greater(store.back.size(), index) && !store.back.empty()) MoveLastLine(store.back, store.front);
    while (std::cmp_less(store.back.size(), index) && !store.front.empty()) MoveLastLine(store.front, store.back);
}

int LineStoreInsert(LineStore& store, int index, std::string_view text) {
    const int count = LineStoreGetCount(store);
    if (count == kMostLines) return -1;
    // An index out of range appends. It is settled before the change is recorded, because undoing
    // needs the real line.
    if (index < 0 || index > count) index = count;

    // Copied first: the text may be that of a line, which seeking moves.
    LineBlock block{std::string{text}, LineMark::Normal, std::string(store.userByteCount, '\0')};
    UndoRecordChange(store, UndoRecord::Kind::Inserted, index);
    store.bytes.reset();
    LineStoreSeek(store, index);
    store.back.push_back(std::move(block));
    return index;
}

bool LineStoreDelete(LineStore& store, int index) {
    if (!FindLine(store, index)) return false;
    UndoRecordChange(store, UndoRecord::Kind::Deleted, index);
    store.bytes.reset();
    LineStoreSeek(store, index);
    store.front.pop_back();
    return true;
}

// Replaces the text alone; the line's mark and user bytes stay. No line is moved, so the block
// found at the start remains valid.
bool LineStoreReplace(LineStore& store, int index, std::string_view text) {
    LineBlock* block = FindLine(store, index);
    if (!block) return false;
    UndoRecordChange(store, UndoRecord::Kind::Changed, index);
    store.bytes.reset();
    block->text = std::string{text};
    return true;
}

platform::TextReading LineStoreGetReading(const LineStore& store) {
    if (!store.bytes) {
        // A character of UTF-8 never spans lines, so that each line can be asked alone.
        bool isBeyondAscii = false, isWellFormed = true;
        for (const auto* half : {&store.back, &store.front}) {
            for (const LineBlock& block : *half) {
                isBeyondAscii = isBeyondAscii || platform::ReadingOf(block.text) == platform::TextReading::Utf8;
                isWellFormed = isWellFormed && platform::IsWellFormedUtf8(block.text);
            }
        }
        // One malformed line puts the whole text in the code page. Pure ASCII does not tell the
        // encoding, so the reading then comes from asciiReading.
        store.bytes = !isWellFormed ? TextBytes::CodePage : isBeyondAscii ? TextBytes::Utf8 : TextBytes::Ascii;
    }
    switch (*store.bytes) {
        case TextBytes::Ascii: return store.asciiReading;
        case TextBytes::Utf8: return platform::TextReading::Utf8;
        case TextBytes::CodePage: break;
    }
    return platform::TextReading::CodePage;
}

int LineStoreGetCount(const LineStore& store) {
    return static_cast<int>(store.back.size() + store.front.size());
}

std::string_view LineStoreGetText(const LineStore& store, int index) {
    const LineBlock* block = FindLine(store, index);
    return block ? block->text : std::string_view{};
}

int LineStoreGetLength(const LineStore& store, int index) {
    const LineBlock* block = FindLine(store, index);
    // -1 tells a missing line from an empty one, whose length is 0.
    return block ? static_cast<int>(block->text.size()) : -1;
}

LineMark LineStoreGetMark(const LineStore& store, int index) {
    const LineBlock* block = FindLine(store, index);
    return block ? block->mark : LineMark::Normal;
}

bool LineStoreSetMark(LineStore& store, int index, LineMark mark) {
    LineBlock* block = FindLine(store, index);
    if (block) block->mark = mark;
    return block != nullptr;
}

std::string_view LineStoreGetUserBytes(const LineStore& store, int index) {
    const LineBlock* block = FindLine(store, index);
    return block ? block->userBytes : std::string_view{};
}

bool LineStoreSetUserBytes(LineStore& store, int index, std::string_view bytes) {
    LineBlock* block = FindLine(store, index);
    if (!block || bytes.size() > store.userByteCount) return false;
    // Fewer bytes than the line has overwrite only the first ones; the others keep their values.
    block->userBytes.replace(0, bytes.size(), bytes);
    return true;
}

// Starting a group discards the previous step, even if nothing is changed afterwards.
void UndoBeginGroup(LineStore& store, TextPosition caret) {
    store.journal.clear();
    store.asciiReadingBeforeStep = store.asciiReading;
    store.isGroupOpen = true;
    store.savedCaret = caret;
}

void UndoEndGroup(LineStore& store) {
    store.isGroupOpen = false;
}

void UndoPause(LineStore& store) {
    store.isRecording = false;
}

void UndoResume(LineStore& store) {
    store.isRecording = true;
}

bool UndoCanUndo(const LineStore& store) {
    return !store.journal.empty();
}

// Undoes the last step and returns the caret saved when its group began; the given caret is kept
// for undoing this undo. The journal, caret and reading are taken out first, since UndoBeginGroup
// overwrites all three.
TextPosition UndoApply(LineStore& store, TextPosition caret) {
    const std::vector<UndoRecord> journal = std::exchange(store.journal, {});
    const TextPosition restoredCaret = store.savedCaret;
    const platform::TextReading restoredReading = store.asciiReadingBeforeStep;

    // The replay is itself recorded, which makes the inverse journal.
    UndoResume(store);
    UndoBeginGroup(store, caret);
    // Set only after the group has begun, so that the group remembers the reading from before the
    // undo.
    store.asciiReading = restoredReading;
    for (auto record = journal.rbegin(); record != journal.rend(); ++record) {
        switch (record->kind) {
            case UndoRecord::Kind::Inserted: LineStoreDelete(store, record->line); break;
            case UndoRecord::Kind::Deleted: LineStoreInsert(store, record->line, record->savedText); break;
            case UndoRecord::Kind::Changed: LineStoreReplace(store, record->line, record->savedText); break;
        }
    }
    UndoEndGroup(store);
    return restoredCaret;
}

}  // namespace kx::editor
