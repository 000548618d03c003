// The view in which the dialog is designed. It gets all mouse and keyboard input, hands it to the model, and keeps
// the controls' widgets in step with what the model then says.
#pragma once

#include <QWidget>
#include <functional>

#include "dialog_editor/model/document.h"
#include "dialog_editor/model/tab_order.h"

namespace kx::dialog_editor {

class CKxDlgView : public QWidget {
public:
    CKxDlgView(QWidget* parent, std::string helpFile);

    CKxDlgDoc& document() { return document_; }
    const CKxDlgDoc& document() const { return document_; }
    bool isSettingTabOrder() const { return tabOrdering_.has_value(); }

    /// Shows what has been done to the document.
    void refresh();

    // The commands that need more than the document. Their caller refreshes.
    void newDialog();
    void cut();
    void paste();
    void deleteSelection();
    void EditSelected();
    void editGrid();
    void toggleTabOrder();

    /// False, with a beep, when the design gives no text.
    bool copy();

    /// Offers to save a changed design to the clipboard. False when the window must stay.
    bool ConfirmClose();

    /// The texts of the two status panes.
    QString positionText() const;
    QString sizeText() const;

    std::function<void()> onRefreshed;
    std::function<void(QPoint onScreen)> onContextMenu;

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPoint origin() const;
    Point designPoint(const QMouseEvent& event) const;
    bool isTracking() const { return document_.tracker() && document_.tracker()->isTracking(); }
    void SetCursorFor(Point point);
    void showTracking();

    void leftPress(Point point, bool withShift);
    void rightPress(Point point, QPoint onScreen);
    void setTabPosition(Point point, TabOrdering::Click click);
    void endTrack();
    bool handleKey(int key, bool withShift);

    bool offerToSave(const QString& question);
    bool confirmReplacing(const QString& operation);
    bool load(const QString& text, bool isPartial);
    void dragOut();
    bool takes(const QDropEvent& event) const;

    std::string helpFile_;
    CKxDlgDoc document_;
    QWidget* clientArea_;  ///< holds the controls' widgets
    QWidget* overlay_;     ///< lies over them, for the selection and the tab numbers
    std::optional<TabOrdering> tabOrdering_;

    Point press_;              ///< where the left button went down
    bool mayDragOut_ = false;  ///< It went down on the dialog box's background, and is still held.
    bool isDraggingOut_ = false;
};

}  // namespace kx::dialog_editor
