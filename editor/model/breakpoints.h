// The editor's breakpoints in all files. For the open file the marks on its lines are the truth, and are collected
// into the list before it is used. The engine gets them all when a run starts, and single changes while it is paused.
#pragma once

#include <kx/editor.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/model/line_marks.h"

namespace kx::editor {

struct BreakpointRecord {
    std::string path;  ///< Empty for an untitled script.
    int line;          ///< From 1.

    bool operator==(const BreakpointRecord&) const = default;
};

class BreakpointList {
public:
    BreakpointList(HKXCLIENT client, Ledit& edit, LineMarks& marks) : client_(client), edit_(edit), marks_(marks) {}

    /// The newest first.
    const std::vector<BreakpointRecord>& records() const { return records_; }
    void setPaused(bool isPaused) { isPaused_ = isPaused; }

    /// While a run is paused, these fail if the engine refuses.
    bool AddBreakpoint(const BreakpointRecord& record);
    bool RemoveBreakpoint(const BreakpointRecord& record);

    /// `openPath` is always that of the text in the edit control.
    void CollectBreakpoints(const std::string& openPath);
    void restoreMarks(const std::string& openPath);
    /// On the first line of the selection. Fails for an empty line.
    bool toggle(const std::string& openPath);
    /// Takes a breakpoint away, with its mark, whatever the engine says.
    void discard(const BreakpointRecord& record, const std::string& openPath);
    void dropRecordsOf(const std::string& path);

    /// Gets the engine's error, or 0 for a line that holds no statement.
    using Report = std::function<void(MOXSTATUS error, const BreakpointRecord&)>;
    /// Sets them in the engine until one fails, which is reported. One whose line holds no statement is discarded;
    /// those of a script that cannot be loaded are kept, and not reported.
    void ApplyBreakpoints(const std::string& openPath, const Report& report);
    void ClearAllBreakpoints();

private:
    using SlotTest = std::function<bool(const BreakpointLocation&)>;

    MOXSTATUS LoadModule(const std::string& path, HMOXMODULE& module);
    MOXSTATUS SetEngineBreakpoint(HMOXMODULE module, int line);
    MOXSTATUS SetEngineBreakpoint(const BreakpointRecord& record);
    bool RemoveEngineBreakpoint(const BreakpointRecord& record);
    /// Says whether there was any.
    bool clearSlots(const SlotTest& isMeant);
    bool concernsEngine(const BreakpointRecord& record) const { return isPaused_ && !record.path.empty(); }

    HKXCLIENT client_;
    Ledit& edit_;
    LineMarks& marks_;
    std::vector<BreakpointRecord> records_;
    bool isPaused_ = false;
};

}  // namespace kx::editor
