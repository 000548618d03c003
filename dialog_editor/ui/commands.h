// The commands of commands.def, and when each can be given.
#pragma once

namespace kx::dialog_editor {

enum class Command {
#define COMMAND(name, ...) name,
#include "dialog_editor/ui/commands.def"
#undef COMMAND
    Separator,  ///< in a menu or a toolbar
};

/// Those after `DialogBox` are also not met while the tab order is being set.
enum class Needs {
    Nothing,
    DialogBox,
    Text,  ///< on the clipboard
    Design,
    OneObject,
    Control,
    Several,
};

struct CommandEntry {
    Command command;
    const char* text;
    const char* keys;
    Needs needs;
    const char* icon;
    const char* tip;
    const char* prompt;
};

inline constexpr CommandEntry kCommands[] = {
#define COMMAND(name, text, keys, needs, icon, tip, prompt) \
    {Command::name, text, keys, Needs::needs, icon, tip, prompt},
#include "dialog_editor/ui/commands.def"
#undef COMMAND
};

}  // namespace kx::dialog_editor
