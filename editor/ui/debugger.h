// What the editor shows of a run: the breakpoints, the line where the script has stopped, and its variables.
#pragma once

#include <set>
#include <string>

#include "editor/model/breakpoints.h"

namespace kx::editor {

class CKxeditApp;
class CKxeditView;
class WatchWindow;

class Debugger {
public:
    Debugger(CKxeditApp& app, CKxeditView& view);

    BreakpointList& breakpoints() { return breakpoints_; }
    WatchWindow& watchWindow() { return *watchWindow_; }

    void toggleBreakpoint();
    void showBreakpoints();
    void toggleVariables();
    void showOptions();

    /// The edit control has another script: gives it the marks that belong to that.
    void takeNewText();
    void beginRun();
    /// Makes the text and the variables window fit the editor's run state.
    void followRunState(int16_t state);
    void ShowStopPosition(KXTHREADID thread, MOXSTATUS code, int16_t state);

    /// The canonical path at which the host looks for the source of a module.
    std::string sourceOf(const std::string& moduleName) const;

private:
    std::string nameOf(HMOXMODULE module) const;
    bool isOpenScript(HMOXMODULE module) const;
    bool OpenModuleSource(const std::string& moduleName);
    void ReportRejectedBreakpoint(MOXSTATUS error, const BreakpointRecord& record);

    CKxeditApp& app_;
    CKxeditView& view_;
    BreakpointList breakpoints_;
    WatchWindow* watchWindow_;  ///< The frame's child.
    HMOXMODULE openModule_ = 0;
    std::set<std::string> failedSources_;  ///< Of this run.
};

}  // namespace kx::editor
