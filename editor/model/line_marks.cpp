/*
 * Puts marks on the lines of an edit control that it refers to but does not own. As a line shows
 * one mark at a time, removing the error or traced mark falls back on what the line's user byte
 * says. Two flags remember whether such a mark was set, which saves a search through the lines
 * when there is nothing to clear.
 */
#include "editor/model/line_marks.h"

#include <algorithm>
#include <utility>

namespace kx::editor {

void LineMarks::MarkErrorLine(int line) {
    ClearErrorLine();
    markLine(line, LineMark::Error, true);
    showsError_ = true;
}

void LineMarks::MarkCurrentLine(int line) {
    ClearCurrentLine();
    markLine(line, LineMark::Traced, false);
    showsCurrentLine_ = true;
}

bool LineMarks::ClearErrorLine() {
    if (showsError_) removeMark(LineMark::Error);
    return std::exchange(showsError_, false);
}

void LineMarks::ClearCurrentLine() {
    if (std::exchange(showsCurrentLine_, false)) removeMark(LineMark::Traced);
}

void LineMarks::markLine(int line, LineMark mark, bool centred) {
    line = std::clamp(line, 0, edit_.lineCount() - 1);
    edit_.LEM_SHOWLINE(line, centred);
    edit_.LeditSetSelection({line, 0}, false);
    edit_.LEM_SETMARK(line, mark);
}

void LineMarks::removeMark(LineMark mark) {
    // It is looked for, because an edit may have moved its line.
    for (int line = 0; line < edit_.lineCount(); ++line) {
        if (edit_.LEM_GETMARK(line) == mark) edit_.LEM_SETMARK(line, plainMarkOf(line));
    }
}

LineMark LineMarks::plainMarkOf(int line) const {
    return GetBreakpointFlag(line) ? LineMark::Breakpoint : LineMark::Normal;
}

bool LineMarks::GetBreakpointFlag(int line) const {
    return edit_.LEM_GETUSERBYTES(line).starts_with('\1');
}

void LineMarks::SetBreakpointMark(int line) {
    setBreakpointFlag(line, true);
}

void LineMarks::ClearBreakpointMark(int line) {
    setBreakpointFlag(line, false);
}

void LineMarks::setBreakpointFlag(int line, bool isSet) {
    // The byte is 1 or 0, and 1 is what GetBreakpointFlag looks for. If it cannot be set, the mark
    // is left alone too.
    if (!edit_.LEM_SETUSERBYTES(line, std::string(1, isSet))) return;
    // The traced mark stays on top, and the breakpoint appears once that is cleared; an error mark
    // is replaced at once.
    if (edit_.LEM_GETMARK(line) != LineMark::Traced) edit_.LEM_SETMARK(line, plainMarkOf(line));
}

}  // namespace kx::editor
