// The arguments with which a host starts the editor: "-!N", the descriptor of the link, and "-fPATH".
#pragma once

#include <span>
#include <string>

namespace kx::editor {

struct EditorCommandLine {
    int link = 0;  ///< 0: none.
    std::string file;
};

/// Each option is one argument, so a path may hold anything. Others are ignored.
EditorCommandLine ParseEditorCommandLine(std::span<const char* const> arguments);

}  // namespace kx::editor
