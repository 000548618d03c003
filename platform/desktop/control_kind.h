// The kinds of control that a dialog can show, whether it is running or being designed.
#pragma once

namespace kx::platform {

enum class ControlKind {
    Text,         ///< `&` marks a mnemonic.
    LiteralText,  ///< `&` is shown.
    TextBox,
    PasswordBox,
    OptionButton,
    CheckBox,
    GroupBox,
    ListBox,
    StaticComboBox,  ///< A text box over a list that is always open.
    DropComboBox,
    DropListBox,
    PushButton,
    Picture,
    StopIcon,
    QuestionIcon,
    ExclamationIcon,
    InformationIcon,
};

}  // namespace kx::platform
