// The script editor as a program: its link to the host, its settings, its parts, and its copy of the run state.
#pragma once

#include <kx/editor.h>

#include <memory>
#include <string>

#include "editor/model/command_line.h"
#include "editor/model/editor_settings.h"
#include "platform/process/companion.h"

class QSocketNotifier;

namespace kx::editor {

class CKxeditDoc;
class CKxeditFrame;
class Debugger;

class CKxeditApp {
public:
    CKxeditApp();
    /// Writes the settings and closes the link.
    ~CKxeditApp();

    /// Connects to the host and shows the main window. False, after a message, when there is no host.
    bool InitEditorInstance(const EditorCommandLine& commandLine);

    HKXCLIENT client() const { return client_; }
    EditorSettings& settings() { return settings_; }
    CKxeditFrame& frame() { return *frame_; }
    CKxeditDoc& document() { return *document_; }
    Debugger& debugger() { return *debugger_; }

    /// A KXRS_ value, as the host last reported it.
    int16_t runState() const { return runState_; }
    void SetEditorRunState(int16_t state);

    /// These ask about unsaved changes first.
    void newDocument();
    void openWithPrompt();
    /// `path` may be any written path. Says whether that script is now the open one.
    bool OpenDocumentFile(std::string_view path);

    void LaunchDialogEditor();

private:
    static void onRequest(HKXCLIENT client, intptr_t data, EditorRequestFrame* request) noexcept;
    void takeHostNames();
    void takeRequests();

    HKXCLIENT client_ = nullptr;
    EditorSettings settings_;
    int16_t runState_ = KXRS_STOPPED;
    std::string lastOpenedFile_;
    platform::Companion dialogEditor_;
    std::unique_ptr<CKxeditFrame> frame_;
    std::unique_ptr<CKxeditDoc> document_;
    std::unique_ptr<Debugger> debugger_;
    std::unique_ptr<QSocketNotifier> requests_;
};

/// All of `main`.
int RunEditor(int argc, char** argv);

}  // namespace kx::editor
