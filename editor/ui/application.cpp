#include "editor/ui/application.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <cerrno>

#include "editor/model/script_paths.h"
#include "editor/ui/debugger.h"
#include "editor/ui/dialog_kit.h"
#include "editor/ui/document.h"
#include "editor/ui/file_dialogs.h"
#include "editor/ui/frame.h"
#include "editor/ui/view.h"
#include "editor/ui/watch_window.h"
#include "platform/desktop/shell/help.h"
#include "platform/process/installation.h"

/// Resources in a static library must be asked for, and from outside any namespace.
static void LinkEditorIcons() {
    Q_INIT_RESOURCE(editor_icons);
}

namespace kx::editor {
namespace {

/// Lets the host replace a default.
std::string AskHost(HKXCLIENT client, void (*ask)(HKXCLIENT, char*, int16_t), std::string text) {
    if (text.size() >= KX_PATH_SIZE) return text;
    text.resize(KX_PATH_SIZE);
    ask(client, text.data(), KX_PATH_SIZE);
    return text.c_str();
}

}  // namespace

CKxeditApp::CKxeditApp() {
    LinkEditorIcons();
    QApplication::setWindowIcon(QIcon{":/icons/script-editor.svg"});
}

CKxeditApp::~CKxeditApp() {
    if (!client_) return;
    requests_.reset();
    debugger_->breakpoints().ClearAllBreakpoints();
    debugger_->watchWindow().DestroyWatchWindow();
    frame_->OnDestroy();
    // Before the host is told, since it may end or start another editor at once.
    settings_.save();
    _KXSETEDITORHWND(client_, 0);
    frame_.reset();
    _KXDISCONNECT(client_);
}

bool CKxeditApp::InitEditorInstance(const EditorCommandLine& commandLine) {
    if (commandLine.link == 0 || _KXCONNECT(commandLine.link, onRequest, reinterpret_cast<intptr_t>(this), &client_)) {
        client_ = nullptr;
        Ask(nullptr, Shown(TextId::NeedsHost), QMessageBox::Ok, QMessageBox::Critical);
        return false;
    }
    const std::string file = CanonicalPath(commandLine.file);  // Before the current folder changes.
    takeHostNames();

    frame_ = std::make_unique<CKxeditFrame>(*this);
    document_ = std::make_unique<CKxeditDoc>(*this, frame_->view());
    debugger_ = std::make_unique<Debugger>(*this, frame_->view());
    frame_->open();
    _KXSETEDITORHWND(client_, frame_->winId());

    SetEditorRunState(KXRUNSTATE(client_, KXRS_QUERY));

    requests_ = std::make_unique<QSocketNotifier>(_KXREQUESTDESCRIPTOR(client_), QSocketNotifier::Read);
    QObject::connect(requests_.get(), &QSocketNotifier::activated, [this] { takeRequests(); });
    if (!file.empty()) OpenDocumentFile(file);
    return true;
}

void CKxeditApp::onRequest(HKXCLIENT client, intptr_t data, EditorRequestFrame* request) noexcept {
    auto& app = *reinterpret_cast<CKxeditApp*>(data);
    // While we start, the host can ask which file is open from inside any of our calls. None is.
    if (!app.requests_) return _KXANSWERREQUEST(client, request);
    app.frame_->OnKxEdit(*request);
}

void CKxeditApp::takeHostNames() {
    SetHelpFile(AskHost(client_, _KXGETHELPFILENAME, std::string{platform::kDefaultHelpFile}));
    settings_ =
        EditorSettings::Load(AskHost(client_, _KXGETINIFILENAME, std::string{EditorSettings::kDefaultFileName}));
    const std::string folder = AskHost(client_, _KXGETCURRENTDIR, QDir::currentPath().toStdString());
    QDir::setCurrent(QString::fromStdString(CanonicalPath(folder)));
}

void CKxeditApp::takeRequests() {
    Finder& finder = frame_->view().finder();
    if (!finder.isSearching()) return _KXDISPATCHREQUESTS(client_);

    // A request may load another text or make this one read-only, so it waits until the search has let go of it.
    requests_->setEnabled(false);
    finder.interrupt([this] { requests_->setEnabled(true); });
}

void CKxeditApp::SetEditorRunState(int16_t state) {
    runState_ = state;
    debugger_->followRunState(state);
    frame_->updateCommands();
}

void CKxeditApp::newDocument() {
    if (document_->SaveModified()) document_->startNewScript();
}

void CKxeditApp::openWithPrompt() {
    const auto chosen = DoPromptScriptFileName(frame_.get(), lastOpenedFile_);
    if (!chosen) return;
    lastOpenedFile_ = chosen->path;
    OpenDocumentFile(chosen->path);
}

bool CKxeditApp::OpenDocumentFile(std::string_view written) {
    const std::string path = CanonicalPath(written);
    if (!path.empty() && path == document_->path()) {
        if (!document_->isModified() || !AskYesOrNo(frame_.get(), Shown(TextId::RevertToSaved))) return true;
    } else if (!document_->SaveModified()) {
        return false;
    }
    const bool isOpen = document_->load(path);
    frame_->updateCommands();
    return isOpen;
}

void CKxeditApp::LaunchDialogEditor() {
    if (dialogEditor_.startOrRaise({platform::ProgramPath("KXDG220E"), HelpFile()})) return;
    TextId reason = TextId::DialogEditorFailed;
    if (errno == ENOMEM) reason = TextId::DialogEditorMemory;
    if (errno == ENOENT || errno == ENOTDIR) reason = TextId::DialogEditorMissing;
    Warn(frame_.get(), Shown(reason));
}

int RunEditor(int argc, char** argv) {
    // Before Qt takes out what it thinks are its own arguments.
    const EditorCommandLine commandLine = ParseEditorCommandLine({argv + 1, argv + argc});
    QApplication qt{argc, argv};
    CKxeditApp app;
    if (!app.InitEditorInstance(commandLine)) return EXIT_FAILURE;
    // The host may have closed the window while opening the file asked a question.
    return app.frame().isVisible() ? QApplication::exec() : EXIT_SUCCESS;
}

}  // namespace kx::editor
