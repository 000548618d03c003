// The kinds of object that a design holds, and what a new one of each kind starts with.
#pragma once

#include <string_view>

#include "dialog_editor/model/geometry.h"

namespace kx::dialog_editor {

enum class ControlKind {
    Dialog = 1,
    Button,
    OkButton,
    CancelButton,
    OptionButton,
    CheckBox,
    GroupBox,
    Text,
    TextBox,
    ListBox,
    StaticComboBox,
    DropComboBox,
    DropListBox,
    Picture,
};

struct KindDefaults {
    std::string_view keyword;
    std::string_view caption;
    std::string_view name;
    bool isNumbered;  ///< The instance number is appended to the name.
    Size size;        ///< in dialog units
    std::string_view propertyTitle;
};

const KindDefaults& DefaultsOf(ControlKind kind);

}  // namespace kx::dialog_editor
