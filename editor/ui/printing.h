// Prints the script, or its selected lines, with a header, a footer and line numbers.
#pragma once

#include <memory>
#include <string>

#include "editor/model/editor_settings.h"
#include "editor/model/ledit.h"

class QPrinter;
class QWidget;

namespace kx::editor {

class ScriptPrinter {
public:
    ScriptPrinter(const Ledit& edit, EditorSettings& settings);
    ~ScriptPrinter();

    /// It keeps the user's choices from one printout to the next.
    QPrinter& printer();

    void showSetup(QWidget* parent);
    /// `name` is the script's path, or its title.
    void printWithDialog(QWidget* parent, const std::string& name);
    /// Prints the printer's range; false when the printer fails.
    bool print(const std::string& name);

private:
    const Ledit& edit_;
    EditorSettings& settings_;
    std::unique_ptr<QPrinter> printer_;  ///< Made on first use, since finding the printers can take a while.
};

}  // namespace kx::editor
