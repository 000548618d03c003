/*
 * Reads the options in order, so the last of a kind wins.
 */
#include "editor/model/command_line.h"

#include <charconv>
#include <string_view>

namespace kx::editor {

EditorCommandLine ParseEditorCommandLine(std::span<const char* const> arguments) {
    EditorCommandLine commandLine;
    for (const std::string_view argument : arguments) {
        if (argument.starts_with("-!")) {
            commandLine.link = 0;
            // Without a number the link stays at 0, which means none.
            std::from_chars(argument.data() + 2, argument.data() + argument.size(), commandLine.link);
        } else if (argument.starts_with("-f") || argument.starts_with("-F")) {
            const std::string_view path = argument.substr(2);
            // Quotes are optional: "a b" in quotes has its closing quote at 4, so three characters
            // are taken. Without a closing quote the rest is the path.
            commandLine.file = path.starts_with('"') ? path.substr(1, path.find('"', 1) - 1) : path;
        }
    }
    return commandLine;
}

}  // namespace kx::editor
