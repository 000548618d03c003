/*
 * Runs the modal dialogs for choosing a script file, entering its password and editing its
 * summary. The three functions at the end are the way in: each builds its dialog on the stack,
 * runs it and reads the entries only once it was accepted. The password dialogs share one masked
 * field, whose validator holds the text to what survives conversion to bytes. A save prompt can
 * open the options dialog, which writes a new password straight into the caller's `ScriptSummary`;
 * the summary dialog changes it only through store(), after acceptance.
 */
#include "editor/ui/file_dialogs.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QValidator>
#include <ctime>

#include "editor/model/script_paths.h"
#include "editor/ui/dialog_kit.h"
#include "platform/desktop/shell/qt_text.h"
#include "platform/text/code_page.h"

namespace kx::editor {
namespace {

namespace property = platform::summary;

// By default a QLabel guesses whether its text is markup. An author or a path such as "<b>x" has
// to appear literally.
QLabel* PlainLabel(const QString& text) {
    auto* label = new QLabel{text};
    label->setTextFormat(Qt::PlainText);
    return label;
}

/// Lets only characters of the code page in, and makes capitals of them.
class PasswordValidator : public QValidator {
public:
    using QValidator::QValidator;

    // A character that is lost on the way to bytes and back makes the text Invalid, and QLineEdit
    // then refuses the edit. Otherwise the capitals go back through the reference: typing "ab1"
    // leaves "AB1" in the field.
    State validate(QString& text, int&) const override {
        const std::string bytes = platform::FromQString(text);
        if (platform::ToQStringByBytes(bytes) != text) return Invalid;
        text = platform::ToQStringByBytes(platform::UpperCased(bytes));
        return Acceptable;
    }
};

// A subclass has to call addPasswordField() in its constructor: until then `field_` is null, and
// password() dereferences it.
class PasswordFieldDialog : public EditorDialog {
public:
    using EditorDialog::EditorDialog;

    std::string password() const { return platform::FromQString(field_->text()); }

protected:
    void addPasswordField(const QString& label, std::string_view password = {}) {
        field_ = addField(label, "", kLongestPassword);
        // The text goes in before the validator is attached, so a current password is not filtered
        // on entry. The field is the validator's parent and deletes it.
        field_->setText(platform::ToQStringByBytes(password));
        field_->setEchoMode(QLineEdit::Password);
        field_->setValidator(new PasswordValidator{field_});
    }

    QLineEdit* field_ = nullptr;
};

class CPasswordDlg : public PasswordFieldDialog {
public:
    CPasswordDlg(QWidget* parent, const std::string& author) : PasswordFieldDialog(parent, "Password") {
        form_->addRow("This script protected by:",
                      PlainLabel(Shown(platform::WholeCharactersPrefix(author, EditorSettings::kLongestAuthor,
                                                                       platform::kHostEncoding))));
        form_->addRow(new QLabel{"Enter the password to enable editing and debugging of this script."});
        addPasswordField("&Password:");
    }
};

class CConfirmPasswordDlg : public PasswordFieldDialog {
public:
    explicit CConfirmPasswordDlg(QWidget* parent) : PasswordFieldDialog(parent, "Confirm Password", Help::None) {
        addPasswordField("&Enter password again to confirm:");
    }
};

class CSaveOptionsDlg : public PasswordFieldDialog {
public:
    CSaveOptionsDlg(QWidget* parent, std::string current)
        : PasswordFieldDialog(parent, "Save Options"), current_(std::move(current)) {
        addPasswordField("&Protection Password:", current_);
    }

    // An empty password, or the current one in whatever case, is accepted at once; a new one must
    // be typed twice. Cancelling the confirmation clears the field, and a mismatch selects it for
    // retyping. Both leave this dialog open, because they return without QDialog::accept().
    void accept() override {
        if (password().empty() || platform::EqualsIgnoringCase(password(), current_)) return QDialog::accept();

        CConfirmPasswordDlg confirmation{this};
        if (!confirmation.run()) return field_->clear();
        if (platform::EqualsIgnoringCase(confirmation.password(), password())) return QDialog::accept();
        Warn(this, Shown(TextId::ConfirmationFailed));
        field_->setFocus();
        field_->selectAll();
    }

private:
    std::string current_;
};

/// From "name|pattern|name|pattern|". Here "*.*" would hide the names without a dot.
QStringList NameFilters(TextId list) {
    // Qt wants the pattern in parentheses after the name. "Text|*.txt|" splits into two parts and
    // gives "Text (*.txt)", while a name that already ends in ")" is taken as it is and its
    // pattern part is skipped. A last name without a pattern is dropped.
    const QStringList parts = Shown(list).replace("*.*", "*").split('|', Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        filters << (parts[i].endsWith(')') ? parts[i] : parts[i] + " (" + parts[i + 1] + ')');
    }
    return filters;
}

class CScriptFileDialog : public QFileDialog {
public:
    CScriptFileDialog(QWidget* parent, const std::string& initialPath, const std::optional<SavePrompt>& save)
        : QFileDialog(parent, Shown(save ? TextId::SaveAsTitle : TextId::OpenTitle), QDir::currentPath()) {
        // The desktop's own dialog has no room for the Options button, so only opening can use it.
        setOption(DontUseNativeDialog, save.has_value());
        setAcceptMode(save ? AcceptSave : AcceptOpen);
        setFileMode(save ? AnyFile : ExistingFile);
        setDefaultSuffix("kxs");
        setNameFilters(NameFilters(save ? TextId::SaveFilter : TextId::OpenFilter));
        // Opening starts at the second filter, so its list needs at least two entries; saving
        // starts at the first.
        selectNameFilter(nameFilters().at(save ? 0 : 1));
        if (!initialPath.empty()) selectFile(QString::fromStdString(initialPath));
        AddHelpButton(*this);
        if (save) {
            addOptionsButton(*save);
        } else {
            // Qt adds the extension even to the name of a file that exists, and "All Files" lists such files.
            connect(this, &QFileDialog::filterSelected, this,
                    [this](const QString& filter) { setDefaultSuffix(filter == nameFilters().front() ? "" : "kxs"); });
        }
    }

    // The position of the filter decides the format: the first gives Script, any other TextOnly,
    // so reordering a filter list changes what is returned. If no file is selected, value(0)
    // yields an empty string.
    ChosenFile chosen() const {
        return {CanonicalPath(selectedFiles().value(0).toStdString()),
                selectedNameFilter() == nameFilters().front() ? FileFormat::Script : FileFormat::TextOnly};
    }

private:
    void addOptionsButton(SavePrompt save) {
        // The button box is among the widgets of Qt's own dialog, so the native dialog must be
        // switched off before this search.
        auto* buttons = findChild<QDialogButtonBox*>();
        if (!buttons) return;
        QPushButton* options = buttons->addButton("&Options...", QDialogButtonBox::ActionRole);
        // The handler copies `save`, but its `summary` is a reference: the caller's object is
        // changed, and it must outlive the dialog.
        connect(options, &QPushButton::clicked, this, [this, buttons, save] {
            CSaveOptionsDlg dialog{this, save.summary.password(save.passwordShift)};
            if (dialog.run()) {
                // Takes effect at once, with the same shift that was used to read the password.
                // Rejecting the file dialog no longer undoes everything, hence the new label.
                save.summary.setPassword(dialog.password(), save.passwordShift);
                setLabelText(Reject, "Close");
            }
            activateWindow();  // When two dialogs close together, a window manager may give the keyboard to none.
            buttons->button(QDialogButtonBox::Save)->setFocus();
        });
    }
};

// Converts a count of ticks since 1601 to local time. For example, 116444736000000000 ticks are
// 11644473600 seconds, which leaves 0, the start of 1970 in UTC. Zero means no time and gives an
// empty string, as does a failed conversion. Dividing before the cast keeps even the largest count
// within int64_t.
QString LocalTimeOf(uint64_t fileTime) {
    constexpr int64_t kTicksPerSecond = 10'000'000;
    constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    if (fileTime == 0) return {};
    const time_t seconds = static_cast<int64_t>(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970;
    tm local{};
    char text[128];
    if (!localtime_r(&seconds, &local) || strftime(text, sizeof text, "%x %X", &local) == 0) return {};
    return QString::fromLocal8Bit(text);
}

class CSummaryInfoDlg : public EditorDialog {
public:
    CSummaryInfoDlg(QWidget* parent, const ScriptSummary& summary, const std::string& path)
        : EditorDialog(parent, "Summary Info"), comments_(new QPlainTextEdit) {
        const int fieldWidth = fontMetrics().averageCharWidth() * 50;
        form_->addRow("File Name:", PlainLabel(fontMetrics().elidedText(Shown(path), Qt::ElideMiddle, fieldWidth)));
        title_ = addField("&Title:", summary.text(property::kTitle), kLongestTitle);
        author_ = addField("&Author:", summary.text(property::kAuthor), EditorSettings::kLongestAuthor);
        form_->addRow("&Comments:", comments_);
        // Filled before textChanged is connected, so loading neither counts as a change nor trims
        // a long comment.
        comments_->setPlainText(platform::LinesToQString(summary.text(property::kComments)));
        comments_->setTabChangesFocus(true);
        comments_->setFixedSize(fieldWidth, fontMetrics().lineSpacing() * 6);
        connect(comments_, &QPlainTextEdit::textChanged, this, [this] { limitComments(); });
        addStatistics(summary);
    }

    // Tells of edits, not of differences: deleting a letter of the title and typing it again
    // counts as a change.
    bool isChanged() const { return title_->isModified() || author_->isModified() || areCommentsChanged_; }

    void store(ScriptSummary& summary) const {
        summary.setText(property::kTitle, platform::FromQString(title_->text()));
        summary.setText(property::kAuthor, platform::FromQString(author_->text()));
        // limitComments() counts UTF-16 units, but a character can take several bytes in the host
        // encoding, so the bytes are cut once more here.
        summary.setText(property::kComments, std::string{platform::WholeCharactersPrefix(
                                                 platform::LinesFromQString(comments_->toPlainText()), kLongestComments,
                                                 platform::kHostEncoding)});
    }

private:
    static constexpr int kLongestTitle = 80;
    static constexpr int kLongestComments = 1024;

    // Takes the excess away just before the cursor, where typed or pasted text ends. With 1020
    // units, 6 of them line breaks, the stored length is 1026, so 2 units go. The removal emits
    // textChanged and re-enters this function, which returns once nothing exceeds the limit.
    void limitComments() {
        areCommentsChanged_ = true;
        const QString text = comments_->toPlainText();
        const auto excess = static_cast<int>(text.size() + text.count('\n')) - kLongestComments;  // Stored with CR LF.
        if (excess <= 0) return;
        QTextCursor cursor = comments_->textCursor();
        cursor.setPosition(std::max(cursor.position() - excess, 0), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }

    void addStatistics(const ScriptSummary& summary) {
        auto* statistics = new QGroupBox;
        auto* form = new QFormLayout{statistics};
        form->addRow("Revision Number:", PlainLabel(Shown(summary.text(property::kRevision))));
        form->addRow("Created:", PlainLabel(LocalTimeOf(summary.time(property::kCreated))));
        form->addRow("Last Saved:", PlainLabel(LocalTimeOf(summary.time(property::kLastSaved))));
        form->addRow("Last Saved By:", PlainLabel(Shown(summary.text(property::kLastSavedBy))));
        form->addRow("Product:", PlainLabel(Shown(summary.text(property::kApplication))));
        body_->addWidget(statistics);
        // Hidden until the button reveals it. The button's ActionRole keeps a click from closing
        // the dialog.
        statistics->hide();

        QPushButton* reveal = buttons_->addButton("&Statistics >>", QDialogButtonBox::ActionRole);
        connect(reveal, &QPushButton::clicked, this, [statistics, reveal] {
            statistics->show();
            reveal->setEnabled(false);
        });
    }

    QLineEdit* title_;
    QLineEdit* author_;
    QPlainTextEdit* comments_;
    bool areCommentsChanged_ = false;
};

}  // namespace

std::optional<ChosenFile> DoPromptScriptFileName(QWidget* parent, const std::string& initialPath,
                                                 std::optional<SavePrompt> save) {
    CScriptFileDialog dialog{parent, initialPath, save};
    return dialog.exec() == QDialog::Accepted ? std::optional{dialog.chosen()} : std::nullopt;
}

// nullopt means the dialog was cancelled; an empty string means it was confirmed with an empty
// field.
std::optional<std::string> AskPassword(QWidget* parent, const std::string& author) {
    CPasswordDlg dialog{parent, author};
    return dialog.run() ? std::optional{dialog.password()} : std::nullopt;
}

// `summary` stays untouched on cancel or without edits. Otherwise store() writes all three
// properties, including those the user left alone.
bool EditSummary(QWidget* parent, ScriptSummary& summary, const std::string& path) {
    CSummaryInfoDlg dialog{parent, summary, path};
    if (!dialog.run() || !dialog.isChanged()) return false;
    dialog.store(summary);
    return true;
}

}  // namespace kx::editor
