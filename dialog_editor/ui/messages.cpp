/*
 * Puts the editor's title on its message boxes, and turns a failure to open the help into a
 * warning.
 */
#include "dialog_editor/ui/messages.h"

#include "platform/desktop/shell/help.h"

namespace kx::dialog_editor {

QMessageBox::StandardButton Ask(QWidget* parent, const QString& question, QMessageBox::StandardButtons answers) {
    // Yes is the default button, so `answers` should contain it.
    return QMessageBox::question(parent, kApplicationTitle, question, answers, QMessageBox::Yes);
}

void Warn(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, kApplicationTitle, text);
}

void OpenHelp(QWidget* parent, const std::string& helpFile, const QString& keyword) {
    // Callers get no result, as the user has been told here.
    if (!platform::ShowHelp(helpFile, keyword.toStdString())) Warn(parent, "The help could not be opened.");
}

}  // namespace kx::dialog_editor
