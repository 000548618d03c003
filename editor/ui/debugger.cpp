/*
 * Keeps the script view, the breakpoints and the variables window in step with a script that the
 * host runs. beginRun clears what the last run left and hands over the breakpoints;
 * ShowStopPosition then takes each stop it is given, finds the module, brings its source into the
 * view if need be, and marks the line. Both rest on openModule_, the handle of the module whose
 * source is in the view, or 0 while that is not known. Loading another text sets it back to 0
 * through takeNewText.
 */
#include "editor/ui/debugger.h"

#include <QApplication>
#include <QStatusBar>

#include "editor/model/script_paths.h"
#include "editor/ui/application.h"
#include "editor/ui/dialog_kit.h"
#include "editor/ui/document.h"
#include "editor/ui/frame.h"
#include "editor/ui/option_dialogs.h"
#include "editor/ui/view.h"
#include "editor/ui/watch_window.h"
#include "platform/desktop/shell/placement.h"
#include "platform/files/shared_file.h"
#include "platform/text/code_page.h"

namespace kx::editor {

Debugger::Debugger(CKxeditApp& app, CKxeditView& view)
    : app_(app),
      view_(view),
      breakpoints_(app.client(), view.edit(), view.marks()),
      watchWindow_(new WatchWindow{app.frame(), app.client(), app.settings()}) {}

void Debugger::toggleBreakpoint() {
    if (!breakpoints_.toggle(app_.document().path())) QApplication::beep();
}

void Debugger::showBreakpoints() {
    breakpoints_.CollectBreakpoints(app_.document().path());
    for (const BreakpointRecord& record : BreakpointsDlgProc(&view_, breakpoints_.records())) {
        breakpoints_.discard(record, app_.document().path());
    }
}

// The new wish is the opposite of what is on screen, not of the old setting. ShowStopPosition
// reads the same setting at the first stop of a run.
void Debugger::toggleVariables() {
    app_.settings().wantsWatchWindow = !watchWindow_->isVisible();
    if (!app_.settings().wantsWatchWindow) return watchWindow_->hide();
    watchWindow_->CreateWatchWindow();
    watchWindow_->RefreshWatchWindow(true);
}

void Debugger::showOptions() {
    if (const auto scopes = ShowDebuggerOptions(&view_, watchWindow_->scopeFilter())) {
        watchWindow_->ApplyScopeFilter(*scopes);
    }
}

void Debugger::takeNewText() {
    openModule_ = 0;
    breakpoints_.restoreMarks(app_.document().path());
    if (app_.runState() != KXRS_PAUSED) return;

    // The text may have been loaded while a script is paused in it, so the stop line is marked at
    // once instead of at the next stop.
    if (const auto thread = CurrentThreadInfo(app_.client()); thread && isOpenScript(thread->module)) {
        openModule_ = thread->module;
        view_.marks().MarkCurrentLine(thread->line - 1);
    }
}

void Debugger::beginRun() {
    openModule_ = 0;
    // A source that could not be opened is tried, and warned about, once in a run. A new run tries
    // it again.
    failedSources_.clear();
    breakpoints_.ApplyBreakpoints(app_.document().path(), [this](MOXSTATUS error, const BreakpointRecord& record) {
        ReportRejectedBreakpoint(error, record);
    });
}

void Debugger::ReportRejectedBreakpoint(MOXSTATUS error, const BreakpointRecord& record) {
    const std::string line = std::to_string(record.line);
    QApplication::beep();
    Warn(&view_, error == 0 ? Shown(TextId::InvalidBreakpoint, {line, record.path})
                            : Shown(TextId::BreakpointFailed, {std::to_string(error), line, record.path}));
}

void Debugger::followRunState(int16_t state) {
    breakpoints_.setPaused(state == KXRS_PAUSED);
    if (state == KXRS_STEPINTO) return;  // It is over too soon for a blank list to be anything but a flicker.

    // Text can be edited only while nothing runs, so the line numbers that the host reports keep
    // fitting it.
    view_.edit().LEM_SETEDITABLE(state == KXRS_STOPPED);
    watchWindow_->EnableWatchList(state == KXRS_PAUSED);
    if (state != KXRS_STOPPED) return;
    watchWindow_->DestroyWatchWindow();
    view_.marks().ClearCurrentLine();
}

std::string Debugger::nameOf(HMOXMODULE module) const {
    char name[MOX_NAME_SIZE] = "";
    _KXGETMODULENAME(app_.client(), module, name);
    return name;
}

std::string Debugger::sourceOf(const std::string& moduleName) const {
    char path[KX_PATH_SIZE] = "";
    _KXGETFULLPATHNAME(app_.client(), moduleName.c_str(), path);
    return CanonicalPath(path);
}

bool Debugger::isOpenScript(HMOXMODULE module) const {
    const std::string name = nameOf(module);
    const std::string& path = app_.document().path();
    if (!platform::EqualsIgnoringCase(name, ModuleNameOf(path))) return false;

    // The name decides, unless the host knows of a namesake in another folder.
    const std::string source = sourceOf(name);
    // With /a/x open and the host looking at /b/x, the open script counts as the module only if
    // /b/x does not exist.
    return source == path || !ModificationTimeOf(source);
}

bool Debugger::OpenModuleSource(const std::string& moduleName) {
    const std::string path = sourceOf(moduleName);
    if (failedSources_.contains(path)) return false;

    if (platform::SharedFile::Open(path, {.read = true})) {
        if (app_.OpenDocumentFile(path)) return true;
    } else {
        // errno still holds the reason why the file did not open, so it is read before the beep
        // and the message box can change it.
        const TextId reason = errno == EACCES ? TextId::SourceInUse : TextId::SourceMissing;
        QApplication::beep();
        Warn(&view_, Shown(reason));
    }
    failedSources_.insert(path);
    return false;
}

void Debugger::ShowStopPosition(KXTHREADID thread, MOXSTATUS code, int16_t state) {
    // Read before SetEditorRunState replaces it; the refresh of the variables below depends on how
    // the script got here.
    const int16_t previousState = app_.runState();
    app_.SetEditorRunState(state);
    const bool isBreakpoint = code == MOX_BREAKPOINT;
    KXTHREADINFO info{};
    if (state != KXRS_PAUSED || (code != 0 && !isBreakpoint) || _KXGETTHREADINFO(app_.client(), thread, &info) != 0) {
        app_.frame().statusBar()->clearMessage();
        return view_.marks().ClearCurrentLine();
    }

    // At the first stop since beginRun or takeNewText, the open script is recognised by name and
    // path, which spares loading it again.
    if (openModule_ == 0) {
        if (isOpenScript(info.module)) openModule_ = info.module;
        if (app_.settings().wantsWatchWindow) watchWindow_->CreateWatchWindow();
    }
    // Without a source there is no line to show, so the host is asked to step out of the
    // procedure.
    if (info.module != openModule_ && !OpenModuleSource(nameOf(info.module))) {
        KXRUNSTATE(app_.client(), KXRS_STEPOUT);
        return;
    }
    // Set after the source is opened, because loading a document resets it to 0.
    openModule_ = info.module;

    if (watchWindow_->isOpen()) {
        watchWindow_->RefreshWatchWindow(previousState == KXRS_RUNNING || previousState == KXRS_STEPOUT ||
                                         info.nestedThread != 0);
    }
    view_.marks().MarkCurrentLine(info.line - 1);
    app_.frame().statusBar()->showMessage(isBreakpoint ? Shown(TextId::PausedAtBreakpoint) : QString{});
    if (isBreakpoint) QApplication::beep();
    platform::RaiseWindow(app_.frame());
}

}  // namespace kx::editor
