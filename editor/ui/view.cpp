#include "editor/ui/view.h"

#include <QScopedValueRollback>
#include <QStatusBar>

#include "editor/ui/dialog_kit.h"
#include "editor/ui/text_painting.h"

namespace kx::editor {

CKxeditView::CKxeditView(EditorSettings& settings, QStatusBar& statusBar)
    : EditControl(settings),
      settings_(settings),
      statusBar_(statusBar),
      marks_(edit()),
      finder_(*this, settings),
      printer_(edit(), settings) {
    setFrameShape(NoFrame);
    applySettings();
    connect(this, &EditControl::LEN_CARETMOVED, this, [this] {
        if (!isShowingError_) ClearErrorLine();
    });
}

void CKxeditView::applySettings() {
    edit().LEM_SETTABSIZE(settings_.tabSize);
    edit().LEM_SETAUTOINDENT(settings_.autoIndents);
    setDisplayFont(FontOf(settings_.font));
}

void CKxeditView::showErrorAt(int line, const QString& message) {
    const QScopedValueRollback guard{isShowingError_, true};
    marks_.MarkErrorLine(line);
    statusBar_.showMessage(message);
    Warn(this, message);
}

void CKxeditView::ClearErrorLine() {
    if (marks_.ClearErrorLine()) statusBar_.clearMessage();
}

void CKxeditView::findText(bool again) {
    if (!finder_.LEM_FIND(again)) Inform(this, Shown(TextId::NotFound));
}

void CKxeditView::replaceText() {
    if (!finder_.LEM_REPLACE()) Inform(this, Shown(TextId::NotFound));
}

}  // namespace kx::editor
