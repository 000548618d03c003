// The edit control as the editor uses it: set up from the settings, with marks, searching and printing.
#pragma once

#include "editor/model/line_marks.h"
#include "editor/ui/edit_control.h"
#include "editor/ui/finder.h"
#include "editor/ui/printing.h"

class QStatusBar;

namespace kx::editor {

class CKxeditView : public EditControl {
public:
    CKxeditView(EditorSettings& settings, QStatusBar& statusBar);

    LineMarks& marks() { return marks_; }
    Finder& finder() { return finder_; }
    ScriptPrinter& printer() { return printer_; }

    /// Takes the font, the tab size, auto-indent and the colours from the settings.
    void applySettings();

    /// Marks a line and shows a message about it. The mark stays until the caret moves after the box has gone.
    void showErrorAt(int line, const QString& message);
    void ClearErrorLine();

    void findText(bool again);
    void replaceText();

private:
    EditorSettings& settings_;
    QStatusBar& statusBar_;
    LineMarks marks_;
    Finder finder_;
    ScriptPrinter printer_;
    bool isShowingError_ = false;
};

}  // namespace kx::editor
