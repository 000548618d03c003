// How compiled code tells the dialog builtins what a control is. Modules hold these numbers.
#pragma once

#include <cstdint>

namespace kx {

enum class ControlCode : int16_t {
    Text = 1,
    TextBox = 2,
    OptionButton = 3,
    CheckBox = 4,
    GroupBox = 5,
    ListBox = 6,
    ComboBox = 7,
    OkButton = 8,
    CancelButton = 9,
    PushButton = 10,
    Caption = 11,
    OptionGroup = 12,
    ButtonGroup = 13,
    Icon = 14,  ///< Only the engine's own message box has one.
    Picture = 15,
};

/// The high word of a control's options.
enum class ControlVariant : int16_t {
    Plain = 0,
    NoEcho = 1,       ///< Of a text box.
    DropList = 2,     ///< Of a combo box.
    StaticCombo = 4,  ///< Of a combo box.
};

}  // namespace kx
