// The error line, the current line of a paused script, and the breakpoints, as the edit control's lines show them.
// A line's user byte says whether it has a breakpoint, so that this outlasts the marks that cover it.
#pragma once

#include "editor/model/ledit.h"

namespace kx::editor {

class LineMarks {
public:
    explicit LineMarks(Ledit& edit) : edit_(edit) {}

    /// These two also bring the caret to the line.
    void MarkErrorLine(int line);
    void MarkCurrentLine(int line);
    /// Says whether there was one.
    bool ClearErrorLine();
    void ClearCurrentLine();

    bool GetBreakpointFlag(int line) const;
    void SetBreakpointMark(int line);
    void ClearBreakpointMark(int line);

private:
    void markLine(int line, LineMark mark, bool centred);
    void removeMark(LineMark mark);
    void setBreakpointFlag(int line, bool isSet);
    LineMark plainMarkOf(int line) const;

    Ledit& edit_;
    bool showsError_ = false;
    bool showsCurrentLine_ = false;
};

}  // namespace kx::editor
