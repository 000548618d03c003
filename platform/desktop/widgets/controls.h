// Makes the widget for each kind of control, and treats them alike where they are alike. Running dialogs and the dialog
// editor both build from these. Controls are siblings: a group box only draws a frame and holds nothing.
#pragma once

#include <QStringList>
#include <QWidget>

#include "platform/desktop/control_kind.h"
#include "platform/desktop/geometry.h"

class QLineEdit;
class QListWidget;

namespace kx::platform {

/// A text box over a list. Choosing an entry puts it into the text box, and the arrow keys choose from there.
class StaticComboBox final : public QWidget {
public:
    explicit StaticComboBox(QWidget* parent);

    QLineEdit* edit() const { return edit_; }
    QListWidget* list() const { return list_; }

private:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QLineEdit* edit_;
    QListWidget* list_;
};

/// A new child of `parent`, whose font it takes: a QLabel, QLineEdit, QRadioButton, QCheckBox, QGroupBox, QListWidget,
/// StaticComboBox, QComboBox, QPushButton or PictureView. Option buttons do not uncheck each other.
QWidget* CreateControlWidget(ControlKind kind, QWidget* parent);

/// Gives a control its rectangle, in pixels. That of a drop-down box includes the open list, so the widget itself
/// becomes only `ClosedBoxHeight` high; an icon keeps its own size.
void PlaceControl(QWidget* control, const Rect& pixels);

/// The height of the text line of a combo box in this font.
int ClosedBoxHeight(const QFont& font);

/// The text box that a control is or has, and likewise its open list; else null.
QLineEdit* EditOf(QWidget* control);
QListWidget* ListOf(QWidget* control);

/// Sets a control's caption or the contents of its text box, if it has either.
void SetControlText(QWidget* control, const QString& text);

/// Replaces the entries of a list or combo box, and selects none.
void SetControlItems(QWidget* control, const QStringList& items);

}  // namespace kx::platform
