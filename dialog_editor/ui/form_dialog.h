// A modal form with OK, Cancel and Help. Its help topic is its title.
#pragma once

#include <QDialog>
#include <QFormLayout>
#include <string>

namespace kx::dialog_editor {

class FormDialog : public QDialog {
protected:
    FormDialog(QWidget* parent, const QString& title, const std::string& helpFile);

    /// Adds a row, which has no label if `label` is empty. The first row has the focus when the form opens.
    template <class Widget>
    Widget* addRow(const QString& label, Widget* field) {
        form_->addRow(label, field);
        if (form_->rowCount() == 1) field->setFocus();
        return field;
    }

    /// Enables or disables a field together with its label.
    void enableRow(QWidget* field, bool enabled);

private:
    QFormLayout* form_;
};

}  // namespace kx::dialog_editor
