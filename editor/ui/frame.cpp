/*
 * Builds the editor's main window, keeps its title and panes current, and carries out the host's
 * requests. A request passes through OnKxEdit(), which acts on it, refreshes the commands, sends
 * the answer and only then may close the window. `closing_` carries a decision from one event to a
 * later one: OnClose() notes there that a script still has to stop, and ShutdownEditor() that no
 * questions are to be asked. updateCommands() has an effect only between open() and OnDestroy().
 * Questions to the user run an event loop, so the run state or the document may have changed by
 * the time they return.
 */
#include "editor/ui/frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <utility>

#include "editor/model/caret_context.h"
#include "editor/ui/application.h"
#include "editor/ui/debugger.h"
#include "editor/ui/dialog_kit.h"
#include "editor/ui/document.h"
#include "editor/ui/view.h"
#include "editor/ui/watch_window.h"
#include "platform/desktop/shell/placement.h"
#include "platform/files/paths.h"
#include "platform/text/utf8.h"

namespace kx::editor {
namespace {

constexpr QSize kDefaultSize{960, 680};
// The result for a run that may not start; a run that may gets 0.
constexpr int16_t kRefused = -1;

// A state that is neither stopped nor paused counts as running.
TextId TextOfRunState(int16_t state) {
    if (state == KXRS_STOPPED) return TextId::StateStopped;
    return state == KXRS_PAUSED ? TextId::StatePaused : TextId::StateRunning;
}

}  // namespace

CKxeditFrame::CKxeditFrame(CKxeditApp& app)
    : app_(app),
      view_(new CKxeditView{app.settings(), *statusBar()}),
      commands_(app, *this),
      tips_(app.settings().showsToolTips),
      statePane_(addPane(Shown(TextId::StateRunning))),
      overwritePane_(addPane(Shown(TextId::OverwritePane))),
      linePane_(addPane(Shown(TextId::LinePane, {"0000"}))),
      columnPane_(addPane(Shown(TextId::ColumnPane, {"000"}))) {
    setCentralWidget(view_);
}

// The minimum width comes from the widest text expected, so the panes do not shift as shorter
// texts come and go. The status bar becomes the label's parent and deletes it.
QLabel* CKxeditFrame::addPane(const QString& widestText) {
    auto* pane = new QLabel;
    pane->setMinimumWidth(fontMetrics().horizontalAdvance(widestText) + 12);
    statusBar()->addPermanentWidget(pane);
    return pane;
}

// `isOpen_` has to be set first, because updateCommands() returns at once without it. The title
// and panes are filled before show(), so the window does not appear with empty ones.
void CKxeditFrame::open() {
    isOpen_ = true;
    connect(view_, &EditControl::LEN_CHANGE, this, &CKxeditFrame::updateCommands);
    connect(view_, &EditControl::LEN_CARETMOVED, this, &CKxeditFrame::updateCommands);
    connect(view_, &EditControl::insertModeToggled, this, &CKxeditFrame::updatePanes);
    connect(&app_.debugger().watchWindow(), &QDockWidget::visibilityChanged, this, &CKxeditFrame::updateCommands,
            Qt::QueuedConnection);
    // Queued, because checkFileOnDisk() may ask a question, whose event loop would otherwise run
    // inside the change of state.
    connect(
        qApp, &QApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) return;
            if (isVisible() && !isMinimized()) _KXPLACECLIENTBEHIND(app_.client());
            checkFileOnDisk();
        },
        Qt::QueuedConnection);
    connect(qApp, &QApplication::commitDataRequest, this, [this](QSessionManager& session) {
        // Where the session allows no interaction, nothing is asked and it ends. Otherwise a
        // refusal by the user cancels the end of the session.
        if (session.allowsInteraction() && !QueryCloseEditor()) session.cancel();
    });
    // Tab belongs to the text, so the keyboard needs another way to the variables and back.
    addAction({}, Qt::Key_F6, this, [this] {
        // From the text the key goes to the variables if they are visible, and from anywhere else
        // to the text. A dock widget can float as a window of its own, so the window is activated
        // before the focus is set.
        const WatchWindow& variables = app_.debugger().watchWindow();
        QWidget* pane = view_->hasFocus() && variables.isVisible() ? variables.widget() : view_;
        pane->activateWindow();
        pane->setFocus();
    });

    updateCommands();
    PreCreateWindow();
    show();
    view_->setFocus();
}

// Settles the place in three steps: defaults, then the saved placement if it can be parsed, then
// whatever the client call writes into `place`. The record is read only after that call, so the
// client has the last word.
void CKxeditFrame::PreCreateWindow() {
    KXPLACEMENT place{KX_SHOW_NORMAL, KX_PLACE_DEFAULT, KX_PLACE_DEFAULT, KX_PLACE_DEFAULT, KX_PLACE_DEFAULT};
    if (const auto saved = platform::ParsePlacement(app_.settings().windowPlacement)) {
        const QRect& normal = saved->normal;
        place = {static_cast<int32_t>(saved->show), normal.x(), normal.y(), normal.width(), normal.height()};
    }
    _KXGETEDITORPLACEMENT(app_.client(), &place);

    const QRect desktop = screen()->availableGeometry();
    // Unless both width and height are positive, the default size is used, cut down to the
    // desktop. On a free area of 1920 by 1040 at the origin, 960 by 680 is centred with its corner
    // at 480, 180; on 800 by 600 it fills the area.
    QRect normal{{},
                 place.width > 0 && place.height > 0 ? QSize{place.width, place.height}
                                                     : kDefaultSize.boundedTo(desktop.size())};
    normal.moveCenter(desktop.center());
    // A position counts only if both coordinates are given; otherwise the window stays centred.
    if (place.left != KX_PLACE_DEFAULT && place.top != KX_PLACE_DEFAULT) normal.moveTo(place.left, place.top);
    platform::ApplyPlacement(*this, {static_cast<platform::ShowCommand>(place.show), normal});
}

void CKxeditFrame::OnDestroy() {
    isOpen_ = false;
    view_->disconnect();
    platform::WindowPlacement placement = platform::PlacementOf(*this);
    // A window closed while minimized is saved as normal, so that the next start does not open it
    // minimized.
    if (placement.show == platform::ShowCommand::Minimized) placement.show = platform::ShowCommand::Normal;
    app_.settings().windowPlacement = platform::FormatPlacement(placement);
}

void CKxeditFrame::applySettings() {
    view_->applySettings();
    tips_.setEnabled(app_.settings().showsToolTips);
}

void CKxeditFrame::updateCommands() {
    if (!isOpen_) return;
    commands_.update();
    updatePanes();
    const std::string name = app_.document().name();
    // Qt replaces "[*]" with its mark for unsaved changes, or with nothing, as setWindowModified()
    // tells it. Without that placeholder the mark could not appear.
    setWindowTitle(Shown(platform::FileNameOf(name)) + "[*] - " + Shown(TextId::EditorTitle));
    setWindowModified(app_.document().isModified());
}

void CKxeditFrame::updatePanes() {
    const Ledit& edit = view_->edit();
    statePane_->setText(Shown(TextOfRunState(app_.runState())));
    overwritePane_->setText(edit.state().isInserting ? QString{} : Shown(TextId::OverwritePane));
    // Caret lines count from 0 and the pane from 1, so the first line shows as 1.
    linePane_->setText(Shown(TextId::LinePane, {std::to_string(edit.caret().line + 1)}));
    columnPane_->setText(Shown(TextId::ColumnPane, {std::to_string(DisplayedColumn(edit))}));
}

void CKxeditFrame::SwitchToHostWindow() {
    _KXRAISECLIENT(app_.client());
}

// Qt sends these two events when a modal dialog starts or stops blocking this window, so the
// client hears of every such dialog from one place. The event still goes on to the base class.
bool CKxeditFrame::event(QEvent* event) {
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked) {
        _KXSETEDITORMODAL(app_.client(), event->type() == QEvent::WindowBlocked);
    }
    return QMainWindow::event(event);
}

// A case may ask the user something, and the answer to the host then waits until the user has
// replied.
void CKxeditFrame::OnKxEdit(EditorRequestFrame& request) {
    switch (request.request) {
        case KXE_RUNSTARTING: request.result = beginRun(request.path) ? 0 : kRefused; break;
        case KXE_RUNFINISHED: finishRun(request.failed); break;
        case KXE_BREAK:
            app_.debugger().ShowStopPosition(request.thread, request.code, request.state);
            request.result = request.code;
            break;
        case KXE_QUERYCLOSE: request.result = QueryCloseEditor(); break;
        // This only queues the close, so the answer below is sent before the window goes.
        case KXE_SHUTDOWN: ShutdownEditor(); break;
        case KXE_EDITFILE: editFile(request.path); break;
        case KXE_QUERYFILE: describeFile(request); break;
        case KXE_FILECHANGED: offerReload(); break;
        case KXE_ACTIVATE:
            QApplication::beep();
            platform::RaiseWindow(QApplication::activeModalWidget() ? *QApplication::activeModalWidget() : *this);
            break;
        case KXE_HOSTGONE:
            commands_.noteHostGone();
            // The run counts as over but not failed. The message has to follow, since finishRun()
            // clears the status bar.
            finishRun(false);
            statusBar()->showMessage(Shown(TextId::HostGone));
            break;
    }
    updateCommands();
    _KXANSWERREQUEST(app_.client(), &request);
    // Completes a close that OnClose() put off until the script stopped. `closing_` is reset
    // first, so close() is handled as an ordinary one, and if the user then refuses at the
    // question about saving, no later request tries again.
    if (closing_ == Closing::AfterRun && app_.runState() == KXRS_STOPPED && request.request != KXE_QUERYFILE) {
        closing_ = Closing::No;
        close();
    }
}

bool CKxeditFrame::beginRun(const char* path) {
    // A host that starts the editor and a script together is already "running" when we first ask: with this very run.
    if (!std::exchange(hasHeardOfARun_, true)) app_.SetEditorRunState(KXRS_STOPPED);
    // On failure the run state is not set to running, and the host gets kRefused.
    if (!app_.document().PrepareScriptForRun(path)) {
        _KXERRORHASBEENREPORTED(app_.client());
        return false;
    }
    app_.SetEditorRunState(KXRS_RUNNING);
    app_.debugger().beginRun();
    return true;
}

void CKxeditFrame::finishRun(bool hasFailed) {
    app_.SetEditorRunState(KXRS_STOPPED);
    statusBar()->clearMessage();
    // The wish to come to the front holds for one run and is cleared as it is read.
    if (std::exchange(comesToFrontAfterRun_, false)) platform::RaiseWindow(*this);
    if (hasFailed && app_.document().fetchError()) app_.document().ShowScriptError(false);
}

void CKxeditFrame::editFile(const char* path) {
    platform::RaiseWindow(*this);
    // An empty path asks for a new document.
    if (*path == '\0') return app_.newDocument();
    app_.OpenDocumentFile(path);
}

void CKxeditFrame::describeFile(EditorRequestFrame& request) {
    // A path that was cut short would name some other file, so one that does not fit is not given.
    const std::string& path = app_.document().path();
    // The path has to be shorter than the array, which leaves room for the terminating zero: 100
    // bytes take a path of at most 99.
    platform::CopyTextBounded(request.path, sizeof request.path, path.size() < sizeof request.path ? path : "",
                              platform::kHostEncoding);
    request.modified = app_.document().isModified();
}

void CKxeditFrame::checkFileOnDisk() {
    const CKxeditDoc& document = app_.document();
    // A modal dialog counts as busy unless it is the reload question itself. In that case
    // offerReload() is reached again and just beeps.
    const bool isBusy = view_->finder().isSearching() || (QApplication::activeModalWidget() && !isOfferingReload_);
    if (!isBusy && app_.runState() == KXRS_STOPPED && !document.isModified() && document.hasChangedOnDisk()) {
        offerReload();
    }
}

void CKxeditFrame::offerReload() {
    if (isOfferingReload_) return QApplication::beep();
    const QScopedValueRollback guard{isOfferingReload_, true};
    CKxeditDoc& document = app_.document();
    // The document can be replaced while the question is up. The copy of the path reveals that,
    // and the answer is then dropped, since it was about another file.
    const std::string path = document.path();
    const bool reloads = AskYesOrNo(this, Shown(TextId::ChangedOnDisk));
    if (path != document.path()) return;

    // Even after No: the editor becomes active again as the question goes, and would ask for ever.
    document.recordFileTime();
    if (reloads) document.load(path);
    updateCommands();
}

// Saving comes before the question about the script, so a No to the second leaves the script
// running with the text already dealt with. Changes are discarded only once both have been passed.
bool CKxeditFrame::QueryCloseEditor() {
    CKxeditDoc& document = app_.document();
    if (app_.runState() != KXRS_STOPPED || document.isModified()) platform::RaiseWindow(*this);
    if (!document.SaveModified()) return false;
    if (app_.runState() != KXRS_STOPPED) {
        if (!AskYesOrNo(this, Shown(TextId::StopBeforeExit))) return false;
        document.StopScript();
    }
    document.discardChanges();
    return true;
}

void CKxeditFrame::ShutdownEditor() {
    // Set before the dialogs are rejected and the close is queued, so that OnClose() agrees
    // without a question. The close waits for the event loop, which lets the rejected dialogs
    // return first.
    closing_ = Closing::WithoutAsking;
    for (QDialog* dialog : findChildren<QDialog*>()) dialog->reject();
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// With a script running, Cancel keeps the window, Yes stops the script and leaves the closing to
// OnKxEdit(), and No goes on to close while it runs. A second attempt while `closing_` is AfterRun
// skips this question and goes straight to saving.
bool CKxeditFrame::OnClose() {
    if (closing_ == Closing::WithoutAsking) return true;
    if (app_.runState() != KXRS_STOPPED && closing_ == Closing::No) {
        const auto answer =
            Ask(this, Shown(TextId::StopBeforeExit), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) return false;
        // The run may have ended while the question was up.
        if (answer == QMessageBox::Yes && app_.runState() != KXRS_STOPPED) {
            closing_ = Closing::AfterRun;
            app_.document().StopScript();
            return false;
        }
    }
    // A paused script goes on by itself once the host hears that the editor has closed.
    return app_.document().SaveModified();
}

void CKxeditFrame::closeEvent(QCloseEvent* event) {
    event->setAccepted(OnClose());
}

}  // namespace kx::editor
