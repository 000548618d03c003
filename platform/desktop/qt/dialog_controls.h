// The widgets of a running dialog by their ids, and how they behave together: option groups, mnemonics, the focus.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/desktop/dialog_view.h"

namespace kx::platform {

class DialogControls {
public:
    /// Makes the widgets in `window`. From now on the user's commands and selections go to `listener`.
    DialogControls(QWidget& window, const DialogLayout& layout, DialogListener& listener);

    /// Null for an unknown id, and once the window is gone.
    QWidget* widget(int id) const;
    /// The id of the control that `part` is, or is a part of.
    int idOf(const QWidget* part) const;

    void setText(int id, const QString& text);
    void setCheck(int id, CheckState state);
    bool setFocus(int id, bool selectsText);

    /// Tab visits an option group once: at its checked button, else at the first that can take the focus.
    void updateTabStops();

    /// Checks the next or previous button of a group; false if `id` is no option button.
    bool stepThroughOptions(int id, bool forward);
    /// Works the control whose caption has this letter after its `&`; false if none has.
    bool pressMnemonic(QChar letter, int focusId);

private:
    struct Control {
        int id;
        ControlKind kind;
        QPointer<QWidget> widget;
        int group;
        QChar mnemonic;

        bool isUsable() const { return widget && widget->isEnabled() && widget->isVisibleTo(widget->window()); }
    };

    const Control* find(int id) const;
    std::vector<const Control*> optionsOf(int group) const;
    void connectSignals(const Control& control);

    DialogListener& listener_;
    std::vector<Control> controls_;
};

int SelectionOf(QWidget* control);
void Select(QWidget* control, int index);

}  // namespace kx::platform
