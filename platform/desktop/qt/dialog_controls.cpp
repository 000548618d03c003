#include "platform/desktop/qt/dialog_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "platform/desktop/shell/qt_text.h"
#include "platform/desktop/widgets/controls.h"
#include "platform/desktop/widgets/dialog_font.h"

namespace kx::platform {

namespace {

bool HasCaption(ControlKind kind) {
    using enum ControlKind;
    return kind == Text || kind == GroupBox || kind == OptionButton || kind == CheckBox || kind == PushButton;
}

QChar MnemonicOf(const QString& caption) {
    for (qsizetype at = caption.indexOf('&'); at >= 0 && at + 1 < caption.size(); at = caption.indexOf('&', at + 2)) {
        if (caption[at + 1] != '&') return caption[at + 1].toUpper();
    }
    return {};
}

QAbstractButton* AsButton(QWidget* widget) {
    return qobject_cast<QAbstractButton*>(widget);
}

}  // namespace

DialogControls::DialogControls(QWidget& window, const DialogLayout& layout, DialogListener& listener)
    : listener_(listener) {
    const BaseUnits units = BaseUnitsOf(window.font());
    int group = 0;
    for (const ControlLayout& control : layout.controls) {
        QWidget* widget = CreateControlWidget(control.kind, &window);
        PlaceControl(widget, units.pixels(control.units));
        if (auto* button = qobject_cast<QPushButton*>(widget)) button->setDefault(control.isDefault);

        const QString text = ToQString(control.text);
        if (!text.isEmpty()) SetControlText(widget, text);
        if (control.startsGroup) ++group;
        controls_.push_back({control.id, control.kind, widget, group, MnemonicOf(text)});
        connectSignals(controls_.back());
    }
    updateTabStops();
}

void DialogControls::connectSignals(const Control& control) {
    const auto reportSelection = [this, id = control.id] { listener_.selectionChanged(id); };
    if (QAbstractButton* button = AsButton(control.widget)) {
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this, button, id = control.id, group = control.group] {
                             for (const Control* option : optionsOf(group))
                                 AsButton(option->widget)->setChecked(option->widget == button);
                             updateTabStops();
                             listener_.commandGiven(id);
                         });
    } else if (QListWidget* list = ListOf(control.widget)) {
        QObject::connect(list, &QListWidget::itemSelectionChanged, list, reportSelection);
    } else if (auto* box = qobject_cast<QComboBox*>(control.widget)) {
        QObject::connect(box, &QComboBox::activated, box, reportSelection);
    }
}

const DialogControls::Control* DialogControls::find(int id) const {
    const auto found = std::find_if(controls_.begin(), controls_.end(), [&](const Control& c) { return c.id == id; });
    return found != controls_.end() && found->widget ? &*found : nullptr;
}

std::vector<const DialogControls::Control*> DialogControls::optionsOf(int group) const {
    std::vector<const Control*> options;
    for (const Control& control : controls_) {
        if (control.group == group && control.kind == ControlKind::OptionButton && control.widget)
            options.push_back(&control);
    }
    return options;
}

QWidget* DialogControls::widget(int id) const {
    const Control* control = find(id);
    return control ? control->widget.data() : nullptr;
}

int DialogControls::idOf(const QWidget* part) const {
    for (const Control& control : controls_) {
        if (part && control.widget && control.widget->isAncestorOf(part)) return control.id;
    }
    return kNoControl;
}

void DialogControls::setText(int id, const QString& text) {
    const Control* control = find(id);
    if (!control) return;
    SetControlText(control->widget, text);
    controls_[control - controls_.data()].mnemonic = MnemonicOf(text);
}

void DialogControls::setCheck(int id, CheckState state) {
    auto* box = qobject_cast<QCheckBox*>(widget(id));
    if (box)
        box->setCheckState(state == CheckState::Mixed ? Qt::PartiallyChecked
                           : state == CheckState::On  ? Qt::Checked
                                                      : Qt::Unchecked);
    if (QAbstractButton* option = box ? nullptr : AsButton(widget(id))) {
        option->setChecked(state == CheckState::On);
        updateTabStops();
    }
}

bool DialogControls::setFocus(int id, bool selectsText) {
    const Control* control = find(id);
    if (!control || !control->isUsable()) return false;
    control->widget->setFocus(Qt::OtherFocusReason);
    if (QLineEdit* edit = EditOf(control->widget); edit && selectsText) edit->selectAll();
    return true;
}

void DialogControls::updateTabStops() {
    for (int group = 0; !controls_.empty() && group <= controls_.back().group; ++group) {
        const std::vector<const Control*> options = optionsOf(group);
        const Control* stop = nullptr;
        for (const Control* option : options) {
            if (option->isUsable() && (!stop || AsButton(option->widget)->isChecked())) stop = option;
        }
        for (const Control* option : options)
            option->widget->setFocusPolicy(option == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

bool DialogControls::stepThroughOptions(int id, bool forward) {
    const Control* from = find(id);
    if (!from || from->kind != ControlKind::OptionButton) return false;
    std::vector<const Control*> options = optionsOf(from->group);
    std::erase_if(options, [&](const Control* option) { return option != from && !option->isUsable(); });
    const size_t index = std::find(options.begin(), options.end(), from) - options.begin();
    QWidget* next = options[(index + (forward ? 1 : options.size() - 1)) % options.size()]->widget;
    next->setFocus(Qt::TabFocusReason);
    AsButton(next)->click();
    return true;
}

bool DialogControls::pressMnemonic(QChar letter, int focusId) {
    // From the control after the focus, so that a letter which several have visits each in turn.
    const Control* focused = find(focusId);
    const size_t start = focused ? focused - controls_.data() + 1 : 0;
    for (size_t step = 0; step < controls_.size(); ++step) {
        const size_t index = (start + step) % controls_.size();
        const Control& control = controls_[index];
        if (!HasCaption(control.kind) || control.mnemonic != letter.toUpper() || !control.isUsable()) continue;

        // The caption of a text or frame leads to the next control that Tab would stop at.
        const auto target = std::find_if(controls_.begin() + index, controls_.end(), [&](const Control& next) {
            return next.isUsable() &&
                   (next.widget->focusPolicy() & (&next == &control ? Qt::StrongFocus : Qt::TabFocus));
        });
        if (target != controls_.end()) setFocus(target->id, true);
        if (QAbstractButton* button = AsButton(control.widget)) button->click();
        return true;
    }
    return false;
}

int SelectionOf(QWidget* control) {
    if (const QListWidget* list = ListOf(control))
        return list->selectedItems().empty() ? kNoSelection : list->row(list->selectedItems().front());
    const auto* box = qobject_cast<QComboBox*>(control);
    // An entry whose text has been typed over is no longer the chosen one.
    return box && box->currentText() == box->itemText(box->currentIndex()) ? box->currentIndex() : kNoSelection;
}

void Select(QWidget* control, int index) {
    if (QListWidget* list = ListOf(control)) list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    if (auto* box = qobject_cast<QComboBox*>(control)) box->setCurrentIndex(index);
    if (QLineEdit* edit = EditOf(control); edit && index == kNoSelection) edit->clear();
}

}  // namespace kx::platform
