// The editor's main window, which is also its end of the run protocol: it answers the host's requests, and decides
// what closing means while a script runs.
#pragma once

#include <kx/editor.h>

#include <QMainWindow>

#include "editor/ui/commands.h"
#include "platform/desktop/shell/tool_tips.h"

class QLabel;

namespace kx::editor {

class CKxeditApp;
class CKxeditView;

class CKxeditFrame : public QMainWindow {
public:
    explicit CKxeditFrame(CKxeditApp& app);

    CKxeditView& view() { return *view_; }
    Commands& commands() { return commands_; }

    /// Places and shows the window, once the application has all its parts.
    void open();
    /// Leaves the window's place in the settings, and stops following the other parts.
    void OnDestroy();

    /// Brings the commands, the title and the status panes up to date.
    void updateCommands();
    void applySettings();
    void comeToFrontAfterRun() { comesToFrontAfterRun_ = true; }
    void SwitchToHostWindow();

    /// Handles a request and answers it.
    void OnKxEdit(EditorRequestFrame& request);
    /// The editor has become the active program.
    void checkFileOnDisk();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Closing { No, AfterRun, WithoutAsking };

    QLabel* addPane(const QString& widestText);
    void PreCreateWindow();
    void updatePanes();

    bool beginRun(const char* path);
    void finishRun(bool hasFailed);
    void editFile(const char* path);
    void describeFile(EditorRequestFrame& request);
    void offerReload();
    bool QueryCloseEditor();
    void ShutdownEditor();
    bool OnClose();

    CKxeditApp& app_;
    CKxeditView* view_;
    Commands commands_;
    platform::ToolTipSwitch tips_;
    QLabel* statePane_;
    QLabel* overwritePane_;
    QLabel* linePane_;
    QLabel* columnPane_;
    Closing closing_ = Closing::No;
    bool isOpen_ = false;
    bool hasHeardOfARun_ = false;
    bool comesToFrontAfterRun_ = false;
    bool isOfferingReload_ = false;
};

}  // namespace kx::editor
