// The editor's commands, and the menus and the toolbar that offer them.
#pragma once

#include <map>

class QAction;
class QMainWindow;
class QMenu;

namespace kx::editor {

class CKxeditApp;

enum class Command {
    CheckSyntax = 32768,
    SummaryInfo,
    FindNext,
    Start,
    Stop,
    Pause,
    StepInto,
    StepOver,
    StepOut,
    ToggleBreakpoint,
    Breakpoints,
    ViewVariables,
    CompilerOptions,
    Color,
    SearchHelp,
    Font,
    GeneralOptions,
    RuntimeOptions,
    DialogEditor,
    DebuggerOptions,
    SwitchToHost,
    New = 57600,
    Open,
    Save = 57603,
    SaveAs,
    PrintSetup = 57606,
    Print,
    Delete = 57632,
    Copy = 57634,
    Cut,
    Find,
    Paste,
    Replace = 57641,
    SelectAll,
    Undo,
    About = 57664,
    Exit,
    HelpContents,
    UsingHelp,
    ContextHelp = 57669,
    ShowToolBar = 59392,
    ShowStatusBar,
};

class Commands {
public:
    /// Gives the window its menus and its toolbar.
    Commands(CKxeditApp& app, QMainWindow& window);

    QAction& action(Command command) { return *actions_.at(command); }

    /// Enables, checks and renames the actions to fit the document and the run state. Asks the host nothing.
    void update();
    void noteHostGone() { hasHost_ = false; }

private:
    void addMenus();
    void addToolBar();
    void listRecentFiles(QMenu& fileMenu);
    void execute(Command command);
    bool isEnabled(Command command) const;
    bool isRunCommandEnabled(Command command) const;

    CKxeditApp& app_;
    QMainWindow& window_;
    std::map<Command, QAction*> actions_;
    bool hasHost_ = true;
    bool clipboardHasText_ = false;
};

}  // namespace kx::editor
