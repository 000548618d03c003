/*
 * Builds the frame that the editor's modal forms share: derived classes put their rows into form_,
 * which sits above the buttons. The Help button and F1 run the same handler.
 */
#include "dialog_editor/ui/form_dialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>

#include "dialog_editor/ui/messages.h"

namespace kx::dialog_editor {

FormDialog::FormDialog(QWidget* parent, const QString& title, const std::string& helpFile)
    : QDialog(parent), form_(new QFormLayout) {
    setWindowTitle(title);
    auto* buttons = new QDialogButtonBox{QDialogButtonBox::Ok | QDialogButtonBox::Cancel};
    buttons->addButton("&Help", QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Copies helpFile, since the constructor's reference may be gone by the time help is asked
    // for.
    const auto help = [this, helpFile] { OpenHelp(this, helpFile, windowTitle()); };
    connect(buttons, &QDialogButtonBox::helpRequested, this, help);
    addAction("", Qt::Key_F1, this, help);

    auto* layout = new QVBoxLayout{this};
    layout->addLayout(form_);
    layout->addSpacing(fontMetrics().height() / 2);
    layout->addWidget(buttons);
}

void FormDialog::enableRow(QWidget* field, bool enabled) {
    field->setEnabled(enabled);
    // A row added with an empty label has none to enable.
    if (QWidget* label = form_->labelForField(field)) label->setEnabled(enabled);
}

}  // namespace kx::dialog_editor
