/*
 * Converts between the editor's texts and Qt strings, and builds message boxes, help calls and
 * field dialogs on that. AskYesOrNo, Warn and Inform go through Ask, so caption, text format and
 * default button are settled in one place. Help requests end in ShowKeywordHelp, which chooses
 * between the host's help file, kept once for the whole process, and the editor's own page. An
 * EditorDialog gets its rows first and is then shown with run, which puts the buttons last.
 */
#include "editor/ui/dialog_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "editor/model/characters.h"
#include "platform/desktop/shell/help.h"
#include "platform/process/installation.h"
#include "platform/text/utf8.h"

namespace kx::editor {
namespace {

std::string& CurrentHelpFile() {
    // Made at the first call, so it does not depend on the order in which other static objects are
    // set up.
    static std::string file{platform::kDefaultHelpFile};
    return file;
}

/// A box is as wide as its text, which for "Syntax error" leaves nothing of the caption between the frame's buttons.
void MakeRoomForCaption(QMessageBox& box) {
    constexpr int kFrameButtonsWidth = 130;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kFrameButtonsWidth;
    // An empty row across all columns forces the width: a caption of 90 pixels makes the box's
    // contents at least 220 wide.
    grid->addItem(new QSpacerItem{width, 0, QSizePolicy::Minimum}, grid->rowCount(), 0, 1, grid->columnCount());
    grid->setColumnStretch(grid->columnCount() - 1, 1);
}

}  // namespace

QString Shown(std::string_view text) {
    return QString::fromStdString(platform::ToUtf8(text));
}

QString Shown(TextId id, std::initializer_list<std::string_view> values) {
    return Shown(EditorText(id, values));
}

std::string Typed(const QString& text) {
    return platform::FromUtf8Losslessly(text.toStdString());
}

QMessageBox::StandardButton Ask(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::Icon icon, TextId caption) {
    QMessageBox box{icon, Shown(caption), text, buttons, parent};
    // Messages can contain script text or paths, in which Qt might otherwise take angle brackets
    // for rich text.
    box.setTextFormat(Qt::PlainText);
    // Enter answers Yes wherever Yes is offered, and OK elsewhere.
    box.setDefaultButton(buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
    MakeRoomForCaption(box);
    box.exec();
    return box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::Cancel;
}

bool AskYesOrNo(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
    return Ask(parent, text, QMessageBox::Yes | QMessageBox::No, icon) == QMessageBox::Yes;
}

void Warn(QWidget* parent, const QString& text) {
    Ask(parent, text, QMessageBox::Ok, QMessageBox::Warning);
}

void Inform(QWidget* parent, const QString& text) {
    Ask(parent, text, QMessageBox::Ok, QMessageBox::Information);
}

void SetHelpFile(std::string file) {
    CurrentHelpFile() = std::move(file);
}

const std::string& HelpFile() {
    return CurrentHelpFile();
}

void ShowKeywordHelp(std::string_view keyword) {
    std::string file = HelpFile();
    std::string anchor{keyword};
    const bool isEditorTopic = keyword.ends_with("(Editor)") || keyword == EditorText(TextId::ContentsHelpKey);
    if (isEditorTopic) {
        // The page's anchors have no parentheses: "Font(Editor)" is looked up as "FontEditor".
        std::erase_if(anchor, [](char c) { return c == '(' || c == ')'; });
        // If naming the host's file gives the same address as naming none, the host has no page of
        // its own, and the editor's page is used for this call. HelpFile() stays as it is.
        const bool hostHasPage = platform::HelpUrl(file, "") != platform::HelpUrl("", "");
        if (!hostHasPage) file = platform::InstalledPath("share/doc/kx/script-editor.html");
    }
    if (!platform::ShowHelp(file, anchor)) QApplication::beep();
}

void ShowDialogHelp(const QWidget& dialog) {
    // The caption is part of the help key, so changing a dialog's title also changes the topic
    // that F1 looks for.
    ShowKeywordHelp(EditorText(TextId::DialogHelpKey, {Typed(dialog.windowTitle())}));
}

void AddHelpButton(QDialog& dialog) {
    // Direct children only, so that a button box inside a nested widget is not taken for the
    // dialog's own.
    auto* buttons = dialog.findChild<QDialogButtonBox*>({}, Qt::FindDirectChildrenOnly);
    if (!buttons) return;
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    help->setText("&Help");
    QObject::connect(help, &QPushButton::clicked, &dialog, [&dialog] { ShowDialogHelp(dialog); });
    dialog.addAction({}, Qt::Key_F1, help, &QPushButton::click);
}

WaitCursor::WaitCursor() {
    // Qt stacks override cursors, so these objects may be nested; each destructor takes back the
    // one its constructor set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

EditorDialog::EditorDialog(QWidget* parent, const QString& caption, Help help)
    : QDialog(parent),
      body_(new QVBoxLayout),
      form_(new QFormLayout),
      buttons_(new QDialogButtonBox{QDialogButtonBox::Ok | QDialogButtonBox::Cancel}) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout{this};
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(16);
    // Keeps the dialog at the size its contents ask for, so it grows with each row that is added
    // and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(body_);
    layout->addWidget(buttons_);
    body_->addLayout(form_);
    body_->setSpacing(10);
    form_->setSpacing(8);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Comes after the layout has made the button box a child of the dialog, since AddHelpButton
    // searches the children for it.
    if (help == Help::Offered) AddHelpButton(*this);
}

bool EditorDialog::run() {
    // The buttons were made before the fields, but come after them for the Tab key. Adopting them anew sees to that.
    buttons_->setParent(nullptr);
    layout()->addWidget(buttons_);
    return exec() == Accepted;
}

QCheckBox* EditorDialog::addCheckBox(const QString& label, bool isChecked) {
    auto* box = new QCheckBox{label};
    box->setChecked(isChecked);
    form_->addRow(box);
    return box;
}

QLineEdit* EditorDialog::addField(const QString& label, std::string_view text, int maxLength) {
    constexpr int kWidestField = 40;
    auto* field = new QLineEdit;
    // The limit is set before the text, so a longer text is cut to it.
    field->setMaxLength(maxLength);
    field->setText(Shown(text));
    // A limit of 8 gives room for 12 average characters; from 36 upwards the width stays at 40.
    field->setMinimumWidth(fontMetrics().averageCharWidth() * std::min(maxLength + 4, kWidestField));
    form_->addRow(label, field);
    return field;
}

}  // namespace kx::editor
