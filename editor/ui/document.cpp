/*
 * Carries out the commands on the open script: it loads, saves, compiles and runs it through the
 * host, and leads the user to errors. The base class does the reading and writing and calls back
 * here to ask or to warn. After a load or save, the file time, the recent files and the
 * breakpoints are brought into line with the new path. Errors take two steps: fetchError copies
 * the host's record into error_, and ShowScriptError then shows that copy, so the fetch has to
 * come first and succeed.
 */
#include "editor/ui/document.h"

#include <QApplication>
#include <QStatusBar>

#include "editor/model/script_paths.h"
#include "editor/ui/application.h"
#include "editor/ui/debugger.h"
#include "editor/ui/dialog_kit.h"
#include "editor/ui/file_dialogs.h"
#include "editor/ui/frame.h"
#include "editor/ui/view.h"
#include "platform/files/paths.h"

namespace kx::editor {
namespace {

/// The engine's name for a text that it was given in memory starts with this.
constexpr char kBufferNameMark = '\5';

std::string ProductNameOf(HKXCLIENT client) {
    char name[32] = "";
    _KXGETCLIENTNAME(client, name, sizeof name);
    return name;
}

}  // namespace

CKxeditDoc::CKxeditDoc(CKxeditApp& app, CKxeditView& view)
    : CKxOleDocument(view.edit(), app.settings(), ProductNameOf(app.client())), app_(app), view_(view) {
    QObject::connect(&view, &EditControl::LEN_CHANGE, [this] { isPristine_ = false; });
}

bool CKxeditDoc::isModified() const {
    return view_.edit().state().isModified;
}

void CKxeditDoc::discardChanges() {
    view_.edit().setModified(false);
}

std::string CKxeditDoc::name() const {
    return path().empty() ? EditorText(TextId::Untitled) : path();
}

void CKxeditDoc::warn(const std::string& message) {
    Warn(&view_, Shown(message));
}

bool CKxeditDoc::confirm(TextId question) {
    // This one question is answered with Yes or No, the others with OK or Cancel. Closing the box
    // counts as a refusal in both cases.
    if (question == TextId::OverwriteWithText) return AskYesOrNo(&view_, Shown(question), QMessageBox::Warning);
    return Ask(&view_, Shown(question), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Warning) == QMessageBox::Ok;
}

std::optional<std::string> CKxeditDoc::askPassword(const std::string& author) {
    return AskPassword(&view_, author);
}

void CKxeditDoc::askForSummary(ScriptSummary& summary, const std::string& path) {
    EditSummary(&view_, summary, path);
}

void CKxeditDoc::editSummary() {
    if (!EditSummary(&view_, summary(), name())) return;
    // A new summary leaves the text itself untouched, so both flags are set by hand.
    view_.edit().setModified(true);
    isPristine_ = false;
}

void CKxeditDoc::startNewScript() {
    OnNewDocument();
    // Comes after OnNewDocument, because a change signal from replacing the text would clear the
    // flag again.
    isPristine_ = true;
    app_.debugger().takeNewText();
}

bool CKxeditDoc::load(const std::string& path) {
    if (!OnOpenDocument(path)) return false;
    isPristine_ = false;
    recordFileTime();
    app_.settings().rememberFile(path);
    // Comes last: the debugger looks up breakpoints by the document's path, which has to be the
    // new one by now.
    app_.debugger().takeNewText();
    return true;
}

void CKxeditDoc::recordFileTime() {
    fileTime_ = ModificationTimeOf(path());
}

bool CKxeditDoc::hasChangedOnDisk() const {
    const auto time = ModificationTimeOf(path());
    // A file that is gone counts as unchanged. One that had no time when it was recorded, but has
    // one now, counts as changed.
    return time && time != fileTime_;
}

// Takes the path by value, since the answer to the prompt may replace it. False means that the
// user cancelled or that writing failed; the records below are then left alone.
bool CKxeditDoc::DoSave(std::string path) {
    FileFormat chosenFormat = format();
    if (path.empty()) {
        const auto chosen =
            DoPromptScriptFileName(&view_, this->path(), SavePrompt{summary(), app_.settings().passwordShift});
        if (!chosen) return false;
        path = chosen->path;
        chosenFormat = chosen->format;
    }
    // Copied before saving, which may give the document its new path.
    const std::string previousPath = this->path();
    if (!OnSaveDocument(path, chosenFormat)) return false;

    isPristine_ = false;
    recordFileTime();
    app_.settings().rememberFile(path);
    // When /a/x is saved as /a/y, the records filed under /a/x go and the breakpoints are
    // collected anew under /a/y.
    app_.debugger().breakpoints().dropRecordsOf(previousPath);
    app_.debugger().breakpoints().CollectBreakpoints(path);
    return true;
}

bool CKxeditDoc::saveAndCompile(const std::string& path) {
    if (!DoSave(path)) return false;
    // The result is ignored and no error is shown: a script with mistakes in it still counts as
    // saved.
    if (isScript()) CompileScriptFile(false);
    return true;
}

bool CKxeditDoc::save() {
    return saveAndCompile(path());
}

bool CKxeditDoc::saveAs() {
    return saveAndCompile("");
}

bool CKxeditDoc::saveForRun() {
    // Unlike a plain save, this fails if the script does not compile, and shows the error. A
    // document that is not a script needs no compiling.
    return DoSave(path()) && (!isScript() || CompileScriptFile(true));
}

bool CKxeditDoc::SaveModified() {
    if (!isModified()) return true;
    const auto answer =
        Ask(&view_, Shown(TextId::SaveChanges, {name()}), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // No lets the caller go on and lose the changes. Yes does so only if the save succeeds, and
    // Cancel never does.
    return answer == QMessageBox::Yes ? save() : answer == QMessageBox::No;
}

uint32_t CKxeditDoc::compileOptions() const {
    return (app_.settings().requiresDim ? KX_COMPILE_REQUIRE_DIM : 0) |
           (app_.settings().requiresSubDeclaration ? KX_COMPILE_DECLARED_CALLS : 0);
}

bool CKxeditDoc::CompileScriptFile(bool showsError) {
    view_.ClearErrorLine();
    // The host compiles the file at this path, not the text in the view, so the document must be
    // saved first. The wait cursor lasts until the end of the if statement and is gone before an
    // error is shown.
    if (const WaitCursor wait; KXCOMPILE(app_.client(), path().c_str(), KX_COMPILE_REMOVE_OTHERS | compileOptions())) {
        return true;
    }
    if (fetchError() && showsError) ShowScriptError(true);
    return false;
}

void CKxeditDoc::CheckScriptSyntax() {
    view_.ClearErrorLine();
    // Compiles the text as it stands in the view, so nothing has to be saved. The lambda ends the
    // wait cursor before a message box opens.
    const bool isCorrect = [&] {
        const WaitCursor wait;
        const std::string text = BuildCompileBuffer(view_.edit(), lineEnds());
        return KXCOMPILEBUFFER(app_.client(), text.c_str(), static_cast<uint32_t>(text.size()),
                               KX_COMPILE_CHECK_ONLY | compileOptions());
    }();
    if (isCorrect) return Inform(&view_, Shown(TextId::SyntaxCheckComplete));
    if (fetchError()) ShowScriptError(true);
}

bool CKxeditDoc::fetchError() {
    error_ = {};
    if (KXGETERRORINFO(app_.client(), &error_) != 0) return false;
    // The name of a text in memory means nothing to the user. Emptied, it tells bringUpErrorSource
    // that the error is in the open script.
    if (error_.module[0] == kBufferNameMark) error_.module[0] = '\0';
    return true;
}

bool CKxeditDoc::bringUpErrorSource(bool hasFullPath) {
    if (error_.module[0] == '\0') return true;
    // A compile's error does not cause another file to be opened: either its source is the open
    // script, or the caller names the place in its message.
    if (hasFullPath) return CanonicalPath(error_.module) == path();

    const std::string source = app_.debugger().sourceOf(error_.module);
    return source == path() || (ModificationTimeOf(source) && app_.OpenDocumentFile(source));
}

void CKxeditDoc::ShowScriptError(bool hasFullPath) {
    const ErrorRecord error = error_;  // Opening the source may save and compile the script that is open.
    const std::string message =
        error.text[0] ? error.text : EditorText(TextId::UndescribedError, {std::to_string(error.code)});
    QApplication::beep();
    if (!bringUpErrorSource(hasFullPath)) {
        app_.frame().statusBar()->showMessage(Shown(message));
        // The source is not in view, so the message itself has to say where the error is.
        warn(message + EditorText(TextId::AtLineIn, {std::to_string(error.line), error.module}));
    } else if (error.line > 0) {
        view_.showErrorAt(error.line - 1, Shown(message));
    } else {
        warn(message);
    }
    _KXERRORHASBEENREPORTED(app_.client());
}

void CKxeditDoc::StartScript(int16_t request) {
    if (app_.runState() == KXRS_RUNNING) return;
    view_.ClearErrorLine();
    // A paused run is simply resumed, whatever the request was; nothing is saved or compiled
    // again.
    if (app_.runState() == KXRS_PAUSED) {
        view_.marks().ClearCurrentLine();
        KXRUNSTATE(app_.client(), KXRS_RUNNING);
        return;
    }
    // Even an unchanged document goes through saving and compiling if it was not loaded as a
    // script.
    if (isModified() || !wasLoadedAsScript()) {
        const bool maySave =
            app_.settings().savesBeforeRunning || AskYesOrNo(&view_, Shown(TextId::SaveBeforeRunning, {name()}));
        if (!maySave || !saveForRun()) return;
    }
    const uint32_t flags = request == KXRS_RUNNING ? 0 : KX_RUN_PAUSED;
    if (_KXRUN(app_.client(), path().c_str(), scriptArguments_.c_str(), flags) != 0) return QApplication::beep();
    app_.frame().comeToFrontAfterRun();
}

void CKxeditDoc::StopScript() {
    if (app_.runState() == KXRS_STOPPED) return;
    view_.marks().ClearCurrentLine();
    KXRUNSTATE(app_.client(), KXRS_STOPPED);
    _KXSTOP(app_.client());
}

void CKxeditDoc::step(int16_t request) {
    // Asks the host for its present state instead of relying on the state that the editor has
    // noted.
    const int16_t state = KXRUNSTATE(app_.client(), KXRS_QUERY);
    if (state == KXRS_PAUSED) {
        view_.marks().ClearCurrentLine();
        // The request is passed on as the new run state. From a standstill, a step starts the
        // script paused instead, and stepping out does nothing.
        KXRUNSTATE(app_.client(), request);
    } else if (state == KXRS_STOPPED && request != KXRS_STEPOUT) {
        StartScript(request);
        if (request == KXRS_STEPOVER) QApplication::beep();
    }
}

bool CKxeditDoc::PrepareScriptForRun(std::string_view runPath) {
    if (app_.runState() == KXRS_PAUSED) view_.marks().ClearCurrentLine();
    // One script at a time: the host is refused while another run is going on or paused.
    if (app_.runState() == KXRS_PAUSED || app_.runState() == KXRS_RUNNING) return false;
    // The file name needs a dot: "report" is refused, while "report.x" goes on to the next test.
    if (platform::FileNameOf(runPath).find('.') == runPath.npos) return false;

    // Extensions are left out, so /a/x.one and /a/x.two count as the same script. Other scripts
    // may run whatever the state of the open one; this one is first saved and compiled if it was
    // changed.
    const bool isThisScript = platform::WithoutExtension(CanonicalPath(runPath)) == platform::WithoutExtension(path());
    return !isThisScript || !isModified() || saveForRun();
}

}  // namespace kx::editor
