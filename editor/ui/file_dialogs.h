// The dialogs around a script's file: its name, its password and its summary.
#pragma once

#include <optional>
#include <string>

#include "editor/model/ole_document.h"

class QWidget;

namespace kx::editor {

struct ChosenFile {
    std::string path;  ///< Canonical.
    FileFormat format;
};

/// The Options button of a save prompt sets the password in `summary`, and that holds even if the prompt is cancelled.
struct SavePrompt {
    ScriptSummary& summary;
    int passwordShift;
};

/// Asks for a file to open or, given `save`, to save in.
std::optional<ChosenFile> DoPromptScriptFileName(QWidget* parent, const std::string& initialPath,
                                                 std::optional<SavePrompt> save = std::nullopt);

std::optional<std::string> AskPassword(QWidget* parent, const std::string& author);

/// Says whether the user changed anything.
bool EditSummary(QWidget* parent, ScriptSummary& summary, const std::string& path);

}  // namespace kx::editor
