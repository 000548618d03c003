// The whole editor, offscreen in the test's process, working for a real host in another.
#pragma once

#include <gmock/gmock.h>

#include <QMessageBox>
#include <QTimer>
#include <deque>

#include "editor/ui/application.h"
#include "editor/ui/document.h"
#include "editor/ui/frame.h"
#include "editor/ui/view.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/virtual_display.h"

namespace kx::editor {

/// Presses the button, or fills in the field, that has a label (without its '&').
void Click(QWidget& dialog, const QString& label);
void Fill(QWidget& dialog, const QString& label, const QString& text);

class EditorTest : public testing::Test {
protected:
    EditorTest();
    ~EditorTest() override;

    /// Ends editor and host, and starts them anew. The host gets `earlyCommand` before the editor has come up.
    void restart(std::string_view earlyCommand = {});

    CKxeditView& view() { return app->frame().view(); }
    Ledit& edit() { return view().edit(); }
    bool isEnabled(Command command) { return app->frame().commands().action(command).isEnabled(); }
    void choose(Command command);
    /// Makes the text a script file, and the open one.
    void openScript(const std::string& name, std::string_view text);
    void setBreakpoint(int line);

    /// The next modal dialogs must be these, in this order. Any other fails the test.
    void expectDialog(const QString& title, std::function<void(QDialog&)> use);
    void expectMessage(const std::string& part, const QString& button = "OK");

    /// These handle events while they wait.
    [[nodiscard]] bool await(const std::function<bool()>& condition);
    /// For output that the host has not printed by the previous such wait.
    [[nodiscard]] bool awaitOutput(const std::string& text);
    /// The line, from 1, on which the script has paused.
    int awaitPause();
    /// Of the line with a mark, from 1; 0 for none.
    int lineWith(LineMark mark);

    void tellHost(std::string_view command);

    const test::ScratchFolder folder;
    std::optional<test::BackgroundProgram> host;
    std::unique_ptr<CKxeditApp> app;

private:
    void useNewDialog();

    platform::Descriptor socket_;
    std::unique_ptr<QTimer> dialogWatch_;
    std::deque<std::function<void(QDialog&)>> expected_;
    size_t outputSeen_ = 0;
};

}  // namespace kx::editor
