// The design view: how definitions come and go, by the clipboard and by drag and drop. There are no files, so this is
// also how a design is saved, and no design is given up until its text is safely out.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QUuid>

#include "dialog_editor/model/import.h"
#include "dialog_editor/model/writer.h"
#include "dialog_editor/ui/design_view.h"
#include "dialog_editor/ui/error_dialog.h"
#include "dialog_editor/ui/messages.h"
#include "platform/desktop/shell/qt_text.h"

namespace kx::dialog_editor {

namespace {

/// Goes with the text of some selected controls, and says which process copied them. Only there does pasting add them
/// to the dialog; anywhere else the text is a dialog of its own.
constexpr const char* kPartialFormat = "application/x-kx-dialog-controls";

QByteArray ProcessToken() {
    static const QByteArray token = QUuid::createUuid().toByteArray();
    return token;
}

std::unique_ptr<QMimeData> SelectionAsData(const CKxDlgDoc& document) {
    const std::optional<DefinitionText> definition = BuildDefinitionText(document);
    if (!definition) return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setText(platform::LinesToQString(definition->text));
    if (definition->isPartial) data->setData(kPartialFormat, ProcessToken());
    return data;
}

/// Move unless Ctrl is held, as far as the source allows.
Qt::DropAction EffectOf(const QDropEvent& event) {
    const bool canCopy = event.possibleActions().testFlag(Qt::CopyAction);
    const bool canMove = event.possibleActions().testFlag(Qt::MoveAction);
    if (canMove && !(canCopy && event.modifiers().testFlag(Qt::ControlModifier))) return Qt::MoveAction;
    return canCopy ? Qt::CopyAction : Qt::IgnoreAction;
}

void Answer(QDropEvent& event, Qt::DropAction effect) {
    event.setDropAction(effect);
    event.setAccepted(effect != Qt::IgnoreAction);
}

}  // namespace

bool CKxDlgView::copy() {
    std::unique_ptr<QMimeData> data = SelectionAsData(document_);
    if (!data) {
        QApplication::beep();
        return false;
    }
    QApplication::clipboard()->setMimeData(data.release());
    return true;
}

void CKxDlgView::cut() {
    if (!copy()) return;
    if (!document_.DeleteSelection()) document_.ClearDialog();
    document_.modified = true;
}

void CKxDlgView::paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;
    const QString text = data->text();
    const bool isPartial = data->data(kPartialFormat) == ProcessToken();
    if (isPartial || confirmReplacing("paste")) load(text, isPartial);
}

bool CKxDlgView::confirmReplacing(const QString& operation) {
    const QString question = "This %1 operation will replace the current dialog. Do you wish to continue?";
    return !document_.dialog() ||
           Ask(this, question.arg(operation), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool CKxDlgView::load(const QString& text, bool isPartial) {
    const auto correct = [this](const std::string& wrong, std::span<const ParseError> errors) {
        CDlgErrorDlg dialog{this, wrong, errors};
        return dialog.exec() == QDialog::Accepted ? std::optional{dialog.text()} : std::nullopt;
    };
    if (!LoadDefinition(platform::LinesFromQString(text), isPartial, document_, correct)) return false;
    tabOrdering_.reset();
    return true;
}

bool CKxDlgView::offerToSave(const QString& question) {
    if (!document_.dialog() || !document_.modified) return true;
    const auto answer = Ask(this, question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes) return answer == QMessageBox::No;
    document_.selectDialog();
    refresh();
    return copy();
}

void CKxDlgView::newDialog() {
    if (!offerToSave("Creating a new dialog will destroy the existing dialog and all its controls.\n"
                     "Save dialog definition to clipboard?")) {
        return;
    }
    tabOrdering_.reset();
    document_.startNew();
}

bool CKxDlgView::ConfirmClose() {
    return offerToSave("Save dialog definition to clipboard?");
}

void CKxDlgView::dragOut() {
    mayDragOut_ = false;
    std::unique_ptr<QMimeData> data = SelectionAsData(document_);
    if (!data) return;
    auto* drag = new QDrag{this};
    drag->setMimeData(data.release());
    isDraggingOut_ = true;
    drag->exec(Qt::CopyAction);
    isDraggingOut_ = false;
}

bool CKxDlgView::takes(const QDropEvent& event) const {
    // A drop reaches us even behind a modal dialog, which may be editing one of the objects that it would replace.
    return event.mimeData()->hasText() && !isDraggingOut_ && !QApplication::activeModalWidget();
}

void CKxDlgView::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void CKxDlgView::dragMoveEvent(QDragMoveEvent* event) {
    Answer(*event, takes(*event) ? EffectOf(*event) : Qt::IgnoreAction);
}

void CKxDlgView::dropEvent(QDropEvent* event) {
    const Qt::DropAction effect = takes(*event) ? EffectOf(*event) : Qt::IgnoreAction;
    // Fetched before any question, while the source still expects to be asked for it.
    const QString text = event->mimeData()->text();
    // A source that hears of a move deletes its text, so it must hear of one only when the text has been loaded.
    const bool loaded = effect != Qt::IgnoreAction && confirmReplacing("drop") && load(text, false);
    Answer(*event, loaded ? effect : Qt::IgnoreAction);
    refresh();
}

}  // namespace kx::dialog_editor
