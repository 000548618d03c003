// What the editor's windows are made with: texts, message boxes, help, and the frame of a dialog.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <string>
#include <string_view>

#include "editor/model/texts.h"

class QCheckBox;
class QDialogButtonBox;
class QFormLayout;
class QLineEdit;
class QVBoxLayout;

namespace kx::editor {

/// Script text, a native path, or a mixture of the two.
QString Shown(std::string_view text);
QString Shown(TextId id, std::initializer_list<std::string_view> values = {});
/// What the user typed as script text; in UTF-8 if the code page cannot spell it.
std::string Typed(const QString& text);

/// A box that is dismissed without a button answers Cancel.
QMessageBox::StandardButton Ask(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::Icon icon = QMessageBox::Question, TextId caption = TextId::EditorTitle);
bool AskYesOrNo(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::Question);
void Warn(QWidget* parent, const QString& text);
void Inform(QWidget* parent, const QString& text);

void SetHelpFile(std::string file);
const std::string& HelpFile();
/// Opens the host's help page, or else the language reference or the editor's own page, whichever has the keyword.
void ShowKeywordHelp(std::string_view keyword);
void ShowDialogHelp(const QWidget& dialog);
/// Gives a dialog that has a button box a Help button, for which F1 stands.
void AddHelpButton(QDialog& dialog);

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

/// Rows of fields above OK, Cancel and Help.
class EditorDialog : public QDialog {
public:
    enum class Help { Offered, None };

    EditorDialog(QWidget* parent, const QString& caption, Help help = Help::Offered);

    /// Says whether it ended with OK.
    bool run();

protected:
    QCheckBox* addCheckBox(const QString& label, bool isChecked);
    QLineEdit* addField(const QString& label, std::string_view text, int maxLength);

    QVBoxLayout* body_;  ///< Starts with the form.
    QFormLayout* form_;
    QDialogButtonBox* buttons_;
};

}  // namespace kx::editor
