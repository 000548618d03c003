/*
 * Defines the option dialogs, the breakpoint list and the About box as local classes, and runs
 * each one modally from a function of its own. The dialogs for settings fill their fields on
 * construction and write back on acceptance, so cancelling needs no undoing. The debugger and
 * breakpoint dialogs work on copies instead, and their functions hand the result to the caller.
 */
#include "editor/ui/option_dialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "editor/ui/dialog_kit.h"
#include "editor/ui/text_painting.h"

namespace kx::editor {
namespace {

// The handler copies the pointers to the boxes, because the local variables end with the
// constructor while the boxes live on in the dialog. It refers to `settings` directly, which
// therefore has to outlive the dialog.
class CCompilerOptionsDlg : public EditorDialog {
public:
    CCompilerOptionsDlg(QWidget* parent, EditorSettings& settings) : EditorDialog(parent, "Compiler Options") {
        auto* variables = addCheckBox("Require &Variable Declaration", settings.requiresDim);
        auto* procedures = addCheckBox("Require &Subroutine/Function Declaration", settings.requiresSubDeclaration);
        connect(this, &QDialog::accepted, [=, &settings] {
            settings.requiresDim = variables->isChecked();
            settings.requiresSubDeclaration = procedures->isChecked();
        });
    }
};

// The arguments go to a string of the caller's, apart from the settings. Both are written in the
// same handler, so they change together or not at all.
class CRuntimeOptionsDlg : public EditorDialog {
public:
    CRuntimeOptionsDlg(QWidget* parent, EditorSettings& settings, std::string& scriptArguments)
        : EditorDialog(parent, "Runtime Options") {
        constexpr int kLongestArguments = 256;
        auto* arguments = addField("&Script Arguments:", scriptArguments, kLongestArguments);
        auto* saves = addCheckBox("&Automatically Save Script Before Running", settings.savesBeforeRunning);
        connect(this, &QDialog::accepted, [=, &settings, &scriptArguments] {
            scriptArguments = Typed(arguments->text());
            settings.savesBeforeRunning = saves->isChecked();
        });
    }
};

// Checks its input, and so overrides accept() where the simpler dialogs listen for accepted(): by
// the time that signal comes, the dialog can no longer refuse to close.
class CGeneralOptionsDlg : public EditorDialog {
public:
    CGeneralOptionsDlg(QWidget* parent, EditorSettings& settings)
        : EditorDialog(parent, "General Options"),
          settings_(settings),
          author_(addField("Script &Author:", settings.defaultAuthor, EditorSettings::kLongestAuthor)),
          tabStops_(addField("&Tab Stops:", std::to_string(settings.tabSize), 3)),
          prompts_(addCheckBox("&Prompt for Summary Info", settings.promptsForSummary)),
          tips_(addCheckBox("&Show ToolTips", settings.showsToolTips)) {
        // Makes the least width the greatest as well, so the field does not stretch with the form.
        tabStops_->setMaximumWidth(tabStops_->minimumWidth());
    }

    void accept() override {
        // Text that is no number gives 0 and fails the same test as a number out of range: 1, 25
        // and an empty field are refused, 2 and 24 are taken.
        const int tabSize = tabStops_->text().toInt();
        if (tabSize < 2 || tabSize > 24) {
            Ask(this, Shown(TextId::InvalidTabSize), QMessageBox::Ok, QMessageBox::NoIcon);
            tabStops_->setFocus();
            // Leaving without QDialog::accept() keeps the dialog open, with no setting written
            // yet. The text is selected, so typing replaces it.
            return tabStops_->selectAll();
        }
        settings_.tabSize = tabSize;
        settings_.defaultAuthor = Typed(author_->text());
        settings_.promptsForSummary = prompts_->isChecked();
        settings_.showsToolTips = tips_->isChecked();
        QDialog::accept();
    }

private:
    EditorSettings& settings_;
    QLineEdit* author_;
    QLineEdit* tabStops_;
    QCheckBox* prompts_;
    QCheckBox* tips_;
};

// Qt's own dialog is used rather than the platform's, because AddHelpButton() works on the widgets
// inside it.
class CEditorFontDialog : public QFontDialog {
public:
    CEditorFontDialog(QWidget* parent, QFont font) : QFontDialog(parent) {
        setWindowTitle("Font");
        setOption(DontUseNativeDialog);
        // The lists have the real names of families and styles, and not "monospace" or "Regular".
        const QFontInfo real{font};
        // The resolved family replaces the whole list of families, and has to be in the font
        // before setCurrentFont() looks for it in the lists.
        font.setFamilies({real.family()});
        font.setStyleName(real.styleName());
        setCurrentFont(font);
        AddHelpButton(*this);
    }
};

// Keeps the chosen scopes as a bit mask in `scopes_`. Bits that belong to none of the four boxes
// come back unchanged.
class DebuggerOptionsDialog : public EditorDialog {
public:
    DebuggerOptionsDialog(QWidget* parent, uint16_t scopes)
        : EditorDialog(parent, "Debugger Options"), scopes_(scopes) {
        addScope("&Global Variables", MOX_VAR_GLOBAL);
        addScope("&Module Variables", MOX_VAR_MODULE);
        addScope("&Local Variables", MOX_VAR_LOCAL);
        addScope("&Subroutine Arguments", MOX_VAR_PARAMETER);
    }

    uint16_t scopes() const { return scopes_; }

private:
    void addScope(const QString& label, uint16_t scope) {
        // The box starts out matching its bit, and toggled() comes only when its state changes, so
        // flipping the bit keeps the two in step. A mask of 0101 becomes 0100 when the box for
        // 0001 is cleared, and 0101 again when it is checked. The signal is connected after the
        // box has its first state, which therefore flips nothing.
        connect(addCheckBox(label, scopes_ & scope), &QCheckBox::toggled, this, [this, scope] { scopes_ ^= scope; });
    }

    uint16_t scopes_;
};

// Row n of `list_` always stands for `listed_[n]`, so the two have to change together, as they do
// in remove(). Deletions collect in `deleted_` and touch nothing outside the dialog.
class BreakpointsDialog : public EditorDialog {
public:
    BreakpointsDialog(QWidget* parent, std::vector<BreakpointRecord> records)
        : EditorDialog(parent, "Breakpoints"),
          listed_(std::move(records)),
          label_(new QLabel{"&Breakpoints:"}),
          list_(new QListWidget),
          close_(buttons_->button(QDialogButtonBox::Ok)),
          delete_(buttons_->addButton("&Delete", QDialogButtonBox::ActionRole)),
          deleteAll_(buttons_->addButton("Delete &All", QDialogButtonBox::ActionRole)) {
        close_->setText("&Close");
        // The shortcut in the label's text works only through a buddy, which here receives the
        // focus.
        label_->setBuddy(list_);
        body_->addWidget(label_);
        body_->addWidget(list_);
        list_->setMinimumWidth(fontMetrics().averageCharWidth() * 70);
        for (const BreakpointRecord& record : listed_) {
            const QString path = record.path.empty() ? Shown(TextId::Untitled) : Shown(record.path);
            list_->addItem(QString{"{%1, %2}"}.arg(path, QString::number(record.line)));
        }
        list_->setCurrentRow(0);
        disableWhenEmpty();

        connect(delete_, &QPushButton::clicked, this, [this] { remove(list_->currentRow()); });
        // Each removal shortens `listed_` by one, which ends the loop, and the records reach
        // `deleted_` in the order listed.
        connect(deleteAll_, &QPushButton::clicked, this, [this] {
            while (!listed_.empty()) remove(0);
        });
        // Enter deletes the current breakpoint while the list has the focus, and closes the dialog
        // once the focus has left it.
        connect(qApp, &QApplication::focusChanged, list_, [this](QWidget* before, QWidget* now) {
            if (now == list_) delete_->setDefault(true);
            if (before == list_) close_->setDefault(true);
        });
    }

    // The list is destroyed by the base class, after this part of the dialog has ended. A change
    // of focus in between would run the handler on members that are gone, so it is disconnected
    // first.
    ~BreakpointsDialog() override { qApp->disconnect(list_); }

    const std::vector<BreakpointRecord>& deleted() const { return deleted_; }

private:
    // A row of -1 means that the list has no current row.
    void remove(int row) {
        if (row < 0) return;
        deleted_.push_back(listed_[row]);
        listed_.erase(listed_.begin() + row);
        // takeItem() hands the item over to the caller, who has to delete it.
        delete list_->takeItem(row);
        // The row that moved up becomes current, or the new last one if the end was deleted. After
        // row 2 of three goes, two are left and min(2, 1) selects row 1; after the only row goes,
        // the result is -1 and nothing is current.
        list_->setCurrentRow(std::min(row, list_->count() - 1));
        disableWhenEmpty();
    }

    void disableWhenEmpty() {
        if (!listed_.empty()) return;
        // The focus moves to Close before the other widgets are disabled, since disabling the one
        // that holds it would send it elsewhere. The constructor comes here too, for a list that
        // starts out empty.
        close_->setFocus();
        for (QWidget* widget : std::initializer_list<QWidget*>{label_, list_, delete_, deleteAll_}) {
            widget->setEnabled(false);
        }
    }

    std::vector<BreakpointRecord> listed_;
    std::vector<BreakpointRecord> deleted_;
    QLabel* label_;
    QListWidget* list_;
    QPushButton* close_;
    QPushButton* delete_;
    QPushButton* deleteAll_;
};

class AboutDialog : public EditorDialog {
public:
    explicit AboutDialog(QWidget* parent) : EditorDialog(parent, "About Varnel Basic Editor", Help::None) {
        // Replaces the standard buttons of the base class with OK alone.
        buttons_->setStandardButtons(QDialogButtonBox::Ok);
        auto* icon = new QLabel;
        icon->setPixmap(QApplication::windowIcon().pixmap(64));
        form_->setHorizontalSpacing(20);
        // KX_EDITOR_VERSION has to be a string literal, because the compiler joins it to its
        // neighbours.
        form_->addRow(icon, new QLabel{"<h2>Varnel Basic Editor</h2>"
                                       "<p>Version " KX_EDITOR_VERSION "</p>"
                                       "<p>Writes, checks and debugs the scripts<br>"
                                       "of the program that started it.<br>"
                                       "Press F1 on a word of a script<br>"
                                       "to read about it.</p>"
                                       "<p>Varnel Basic Language Version " KX_EDITOR_VERSION "</p>"});
    }
};

}  // namespace

void ShowCompilerOptions(QWidget* parent, EditorSettings& settings) {
    CCompilerOptionsDlg{parent, settings}.run();
}

void ShowRuntimeOptions(QWidget* parent, EditorSettings& settings, std::string& scriptArguments) {
    CRuntimeOptionsDlg{parent, settings, scriptArguments}.run();
}

void ShowGeneralOptions(QWidget* parent, EditorSettings& settings) {
    CGeneralOptionsDlg{parent, settings}.run();
}

void ShowFontDialog(QWidget* parent, EditorSettings& settings) {
    CEditorFontDialog dialog{parent, FontOf(settings.font)};
    // The font goes through the settings' own description both ways, and is written back only on
    // acceptance.
    if (dialog.exec() == QDialog::Accepted) settings.font = DescriptionOf(dialog.selectedFont());
}

std::optional<uint16_t> ShowDebuggerOptions(QWidget* parent, uint16_t scopes) {
    DebuggerOptionsDialog dialog{parent, scopes};
    // No value means cancelled, which differs from a value of 0, where the user has cleared all
    // the scopes.
    return dialog.run() ? std::optional{dialog.scopes()} : std::nullopt;
}

// The caller's records stay as they are, and the caller has to remove the ones returned. An empty
// result means either that the user cancelled or that nothing was deleted.
std::vector<BreakpointRecord> BreakpointsDlgProc(QWidget* parent, const std::vector<BreakpointRecord>& records) {
    BreakpointsDialog dialog{parent, records};
    return dialog.run() ? dialog.deleted() : std::vector<BreakpointRecord>{};
}

void ShowAboutBox(QWidget* parent) {
    AboutDialog{parent}.run();
}

}  // namespace kx::editor
