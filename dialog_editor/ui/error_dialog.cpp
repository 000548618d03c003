/*
 * Shows a definition that could not be parsed in an editor, steps through its errors and hands
 * back the text as corrected. The view's load() runs it modally, and reads text() only if Retry
 * has closed it. Both step buttons go through showError, the only place that sets index_.
 */
#include "dialog_editor/ui/error_dialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include "platform/desktop/shell/qt_text.h"

namespace kx::dialog_editor {

// The text is copied into the editor, but the errors are only referred to, so their list must
// outlive the dialog.
CDlgErrorDlg::CDlgErrorDlg(QWidget* parent, std::string_view text, std::span<const ParseError> errors)
    : QDialog(parent),
      errors_(errors),
      code_(new QPlainTextEdit{platform::LinesToQString(text)}),
      message_(new QLabel) {
    setWindowTitle("Dialog Error");
    code_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    code_->setLineWrapMode(QPlainTextEdit::NoWrap);
    code_->setTabChangesFocus(true);
    // Measured once the fixed font is set, so that "x" is as wide as any other character. At 8
    // pixels a tab stop is 32 and the dialog 672 wide.
    const QSize character = code_->fontMetrics().size(0, "x");
    code_->setTabStopDistance(4 * character.width());
    resize(84 * character.width(), 24 * character.height());

    auto* label = new QLabel{"&Code:"};
    label->setBuddy(code_);
    message_->setObjectName("message");

    auto* buttons = new QDialogButtonBox{QDialogButtonBox::Cancel};
    for (const auto& [title, step] : {std::pair{"&Next Error", 1}, std::pair{"&Previous Error", -1}}) {
        // The step is copied into the lambda, which outlives the loop, while index_ is read anew
        // at each click.
        connect(buttons->addButton(title, QDialogButtonBox::ActionRole), &QPushButton::clicked, this,
                [this, by = step] { showError(index_ + by); });
    }
    buttons->addButton("&Retry", QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout{this};
    // Adding the parts to the layout makes the dialog their parent, which will delete them.
    for (QWidget* part : std::array<QWidget*, 4>{label, code_, message_, buttons}) layout->addWidget(part);
    showError(0);
}

std::string CDlgErrorDlg::text() const {
    return platform::LinesFromQString(code_->toPlainText());
}

void CDlgErrorDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The first error was selected before the text had a size to scroll in.
    code_->ensureCursorVisible();
}

void CDlgErrorDlg::showError(int index) {
    const int count = static_cast<int>(errors_.size());
    // The index runs from -1 to count, its ends being the stops before the first and after the
    // last error; a step past either wraps round. With 3 errors, Next goes from 2 to the stop at
    // 3, then from 4 to 0, and Previous from -1 makes -2, which becomes 2. An empty list is at its
    // end at once.
    index_ = index < -1 ? count - 1 : index > count ? 0 : index;
    code_->setFocus();
    if (index_ < 0 || index_ == count) {
        message_->setText(index_ < 0 ? "Beginning of Error List" : "End of Error List");
        return QApplication::beep();
    }
    const ParseError& error = errors_[index_];
    message_->setText(platform::ToQString(MessageOf(error.code)));

    // The user may have deleted lines since. Selecting backwards keeps the start of a long line in view.
    QTextCursor line{code_->document()->findBlockByNumber(std::min(error.line, code_->blockCount()) - 1)};
    line.movePosition(QTextCursor::EndOfBlock);
    line.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    code_->setTextCursor(line);
}

}  // namespace kx::dialog_editor
