// The edit control's window: it paints a `Ledit`, and hands it the keyboard, the mouse and the input method.
#pragma once

#include <QAbstractScrollArea>
#include <QTimer>

#include "editor/model/editor_settings.h"
#include "editor/model/ledit.h"

namespace kx::editor {

class EditControl : public QAbstractScrollArea, private LeditWindow {
    Q_OBJECT

public:
    /// The colours are read from `settings` at each paint.
    explicit EditControl(const EditorSettings& settings, QWidget* parent = nullptr);

    Ledit& edit() { return edit_; }
    const Ledit& edit() const { return edit_; }
    void setDisplayFont(const QFont& font);
    const QFont& displayFont() const { return font_; }

    /// In the viewport.
    QRect caretRectangle() const;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void LEN_SETFOCUS();
    void LEN_KILLFOCUS();
    void LEN_CHANGE();
    void LEN_ERRSPACE();
    void LEN_HSCROLL();
    void LEN_VSCROLL();
    void LEN_CARETMOVED();
    void LEN_LINECOMMITTED();
    void LEN_LINECOUNT();
    /// The text is about to change, which a receiver can forbid.
    void LEN_QUERYEDIT(bool* isForbidden);
    void insertModeToggled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void notify(LeditNotification notification) override;
    bool parentAllowsEdit() override;
    void repaintLines(int first, int last) override;
    void beep() override;
    void LeditMessageBox(const std::string& warning) override;
    bool mayConvertToUtf8() override;
    std::optional<std::string> clipboardText() override;
    void setClipboardText(std::string_view text) override;

    void paintLine(QPainter& painter, int line) const;
    void paintComposition(QPainter& painter) const;
    double baseLine() const;
    void type(const QString& text);
    void updateScrollBars();
    void restartCaret();

    const EditorSettings& settings_;
    Ledit edit_;
    QFont font_;
    QString composition_;  ///< What the input method has not yet committed.
    QTimer blinkTimer_;
    QTimer dragTimer_;
    std::optional<QPoint> dragPoint_;
    bool isCaretLit_ = false;
    bool isSettingScrollBars_ = false;
};

}  // namespace kx::editor
