/*
 * Looks up what a new object of a kind starts with in one constant table, which also supplies the
 * keyword of its statement and the title of its properties.
 */
#include "dialog_editor/model/control_kinds.h"

namespace kx::dialog_editor {

const KindDefaults& DefaultsOf(ControlKind kind) {
    // The rows follow the order of ControlKind, so a kind added to one must be added at the same
    // place in the other. The table is static, so the returned reference stays valid.
    static constexpr KindDefaults kKinds[] = {
        {"Begin Dialog", "Dialog Box", "UserDialog", false, {20, 10}, "Dialog Properties"},
        {"Button", "Button", "button", true, {45, 14}, "Push Button Properties"},
        {"OKButton", "OK", "okButton", false, {45, 14}, "Push Button Properties"},
        {"CancelButton", "Cancel", "cancelButton", false, {45, 14}, "Push Button Properties"},
        {"OptionButton", "Option", "optionButton", true, {52, 11}, "Option Button Properties"},
        {"CheckBox", "Check Box", "checkBox", true, {52, 11}, "Check Box Properties"},
        {"GroupBox", "Group", "group", true, {75, 50}, "Group Box Properties"},
        {"Text", "Label", "label", true, {30, 11}, "Label Properties"},
        {"TextBox", "", "textBox", true, {45, 14}, "Text Box Properties"},
        {"ListBox", "", "listBox", true, {60, 40}, "List Box Properties"},
        {"StaticComboBox", "", "comboBox", true, {60, 40}, "Static Combo Box Properties"},
        {"DropComboBox", "", "dropComboBox", true, {60, 40}, "Drop Combo Box Properties"},
        {"DropListBox", "", "dropListBox", true, {60, 40}, "Drop List Box Properties"},
        {"Picture", "", "picture", true, {54, 34}, "Picture Properties"},
    };
    // Dialog is 1, so Button, which is 2, reads row 1. The kind must be one of the enumerators, as
    // the index is not checked.
    return kKinds[static_cast<int>(kind) - static_cast<int>(ControlKind::Dialog)];
}

}  // namespace kx::dialog_editor
