// Dialog Error: walks through the errors of a pasted definition, and lets the user correct the text and try again.
#pragma once

#include <QDialog>
#include <span>
#include <string>

#include "dialog_editor/model/parse_errors.h"

class QLabel;
class QPlainTextEdit;

namespace kx::dialog_editor {

class CDlgErrorDlg : public QDialog {
public:
    CDlgErrorDlg(QWidget* parent, std::string_view text, std::span<const ParseError> errors);

    std::string text() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showError(int index);

    std::span<const ParseError> errors_;
    int index_ = 0;  ///< -1 stands before the first error, and their count after the last.
    QPlainTextEdit* code_;
    QLabel* message_;
};

}  // namespace kx::dialog_editor
