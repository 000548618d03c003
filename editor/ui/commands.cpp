/*
 * Builds the editor's menus and toolbar from constant tables, runs the chosen command, and enables
 * or disables the actions to suit the script, the selection and the run state. The menu pass
 * creates the actions and stores them in actions_; the toolbar and update() work on those same
 * actions, so the menus have to come first. A triggered action goes to execute, which hands the
 * work to the document, the view, the debugger or the application, and then the frame is told to
 * refresh the commands. The entries for recent files and for the host are filled in as their menus
 * open.
 */
#include "editor/ui/commands.h"

#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <span>

#include "editor/model/caret_context.h"
#include "editor/ui/application.h"
#include "editor/ui/color_dialog.h"
#include "editor/ui/debugger.h"
#include "editor/ui/dialog_kit.h"
#include "editor/ui/document.h"
#include "editor/ui/frame.h"
#include "editor/ui/option_dialogs.h"
#include "editor/ui/view.h"
#include "editor/ui/watch_window.h"

namespace kx::editor {
namespace {

/// One without a label is a separator.
struct MenuItem {
    // In a separator this is merely the enum's zero value, so test `label` before using it.
    Command command;
    // Text after a tab appears in the shortcut column in place of the real keys, and binds
    // nothing.
    const char* label = nullptr;
    // Key sequences parted by semicolons; the first is the one that the menu shows.
    const char* keys = "";
    const char* prompt = "";
};

constexpr MenuItem kFileItems[] = {
    {Command::New, "&New", "Ctrl+N", "Create a new script"},
    {Command::Open, "&Open...", "Ctrl+O", "Open an existing script"},
    {Command::Save, "&Save", "Ctrl+S", "Save and compile the script"},
    {Command::SaveAs, "Save &As...", "Ctrl+Shift+S", "Save the script under a new name, as text, or with a password"},
    {},
    {Command::SummaryInfo, "Summary &Info...", "", "Edit the script's title, author and comments"},
    {},
    {Command::Print, "&Print...", "Ctrl+P", "Print the script"},
    {Command::PrintSetup, "P&rint Setup...", "", "Choose the paper and the margins"},
    {},
    {Command::Exit, "E&xit", "Ctrl+Q", "Close the editor"},
};

// Delete has the word Del in its label but no key sequence, so this action does not take the Del
// key away from the widget that has the focus.
constexpr MenuItem kEditItems[] = {
    {Command::Undo, "&Undo", "Ctrl+Z; Alt+Backspace", "Undo the last change, or redo it"},
    {},
    {Command::Cut, "Cu&t", "Ctrl+X", "Move the selection to the clipboard"},
    {Command::Copy, "&Copy", "Ctrl+C", "Copy the selection to the clipboard"},
    {Command::Paste, "&Paste", "Ctrl+V", "Insert the clipboard's text"},
    {Command::Delete, "&Delete\tDel", "", "Delete the selection"},
    {Command::SelectAll, "Select &All", "Ctrl+A", "Select the whole script"},
    {},
    {Command::Find, "&Find...", "Ctrl+F", "Search for a text or a pattern"},
    {Command::FindNext, "Find &Next", "", "Repeat the last search"},
    {Command::Replace, "&Replace...", "Ctrl+H", "Replace a text or a pattern"},
    {},
    {Command::DialogEditor, "Dia&log...", "", "Design a dialog box in the dialog editor"},
};

// Pause is bound to two sequences, while its label shows Ctrl+Break for both.
constexpr MenuItem kRunItems[] = {
    {Command::CheckSyntax, "Check S&yntax", "F3", "Look for errors without saving"},
    {},
    {Command::Start, "&Start", "F5", "Run the script, or let it go on"},
    {Command::Pause, "&Pause\tCtrl+Break", "Ctrl+Pause; Ctrl+Cancel", "Pause the running script"},
    {Command::Stop, "S&top", "F4", "End the run"},
    {},
    {Command::StepInto, "Step &Into", "F8", "Run one statement, and stop inside any procedure that it calls"},
    {Command::StepOver, "Step &Over", "Shift+F8", "Run one statement with the procedures that it calls"},
    {Command::StepOut, "Step O&ut", "Ctrl+F8", "Run until this procedure returns"},
    {},
    {Command::ToggleBreakpoint, "To&ggle Breakpoint", "F9", "Set or clear a breakpoint on this line"},
    {Command::Breakpoints, "&Breakpoints...", "", "List and delete breakpoints"},
    {Command::ViewVariables, "View &Variables", "", "Show or hide the variables of the paused script"},
};

constexpr MenuItem kOptionsItems[] = {
    {Command::GeneralOptions, "&General...", "", "Set the author, the tab stops and the tips"},
    {Command::CompilerOptions, "&Compiler...", "", "Choose what must be declared"},
    {Command::RuntimeOptions, "&Runtime...", "", "Set the script's arguments, and saving before a run"},
    {Command::DebuggerOptions, "&Debugger...", "", "Choose which variables are shown"},
    {},
    {Command::Font, "&Font...", "", "Choose the font of the text"},
    {Command::Color, "C&olor...", "", "Choose the colors of the text"},
};

// The label of SwitchToHost is empty but not null, so it becomes an action and not a separator.
// Its text is set each time the menu opens.
constexpr MenuItem kWindowItems[] = {
    {Command::ShowToolBar, "&Toolbar", "", "Show or hide the toolbar"},
    {Command::ShowStatusBar, "&Status Bar", "", "Show or hide the status bar"},
    {},
    {Command::SwitchToHost, "", "", "Switch to the program that runs the scripts"},
};

constexpr MenuItem kHelpItems[] = {
    {Command::HelpContents, "&Contents", "", "Read about the editor"},
    {Command::ContextHelp, "&Keyword Help", "F1", "Read about the word at the caret"},
    {Command::SearchHelp, "&Search for Help on...", "", "Open the language reference"},
    {Command::UsingHelp, "&Using Help", "", "Read how to use help"},
    {},
    {Command::About, "&About Varnel Basic Editor...", "", "Show the version"},
};

struct Menu {
    const char* title;
    TextId prompt;
    std::span<const MenuItem> items;
};

constexpr Menu kMenus[] = {
    {"&File", TextId::FileMenuPrompt, kFileItems},       {"&Edit", TextId::EditMenuPrompt, kEditItems},
    {"&Run", TextId::RunMenuPrompt, kRunItems},          {"&Options", TextId::OptionsMenuPrompt, kOptionsItems},
    {"&Window", TextId::WindowMenuPrompt, kWindowItems}, {"&Help", TextId::HelpMenuPrompt, kHelpItems},
};

/// One without an icon is a separator.
struct ToolButton {
    // Has to be in one of the menu tables as well, since the button shares the action made there.
    Command command;
    TextId tip;
    const char* icon = nullptr;
};

constexpr ToolButton kToolButtons[] = {
    {Command::New, TextId::NewTip, "new"},
    {Command::Open, TextId::OpenTip, "open"},
    {Command::Save, TextId::SaveTip, "save"},
    {},
    {Command::Print, TextId::PrintTip, "print"},
    {},
    {Command::Cut, TextId::CutTip, "cut"},
    {Command::Copy, TextId::CopyTip, "copy"},
    {Command::Paste, TextId::PasteTip, "paste"},
    {},
    {Command::CheckSyntax, TextId::CheckSyntaxTip, "check-syntax"},
    {},
    {Command::Start, TextId::StartTip, "start"},
    {Command::Pause, TextId::PauseTip, "pause"},
    {Command::Stop, TextId::StopTip, "stop"},
    {},
    {Command::StepInto, TextId::StepIntoTip, "step-into"},
    {Command::StepOver, TextId::StepOverTip, "step-over"},
    {Command::StepOut, TextId::StepOutTip, "step-out"},
    {},
    {Command::ToggleBreakpoint, TextId::ToggleBreakpointTip, "breakpoint"},
    {Command::ViewVariables, TextId::ViewVariablesTip, "variables"},
    {},
    {Command::DialogEditor, TextId::DialogEditorTip, "dialog"},
};

QIcon IconNamed(const char* name) {
    return QIcon{QString{":/icons/%1.svg"}.arg(name)};
}

// Doubles each ampersand, which Qt then shows as a plain one: "R&D" becomes "R&&D" and reads "R&D"
// in the menu. Left single, it would vanish and underline the D.
QString WithoutMnemonics(QString text) {
    return text.replace('&', "&&");
}

class CCueToolBar : public QToolBar {
public:
    explicit CCueToolBar(Commands& commands) : QToolBar("Toolbar") {
        setMovable(false);
        setIconSize({22, 22});
        // Qt's own show-or-hide action would bypass ShowToolBar and leave its check mark wrong, so
        // it is hidden.
        toggleViewAction()->setVisible(false);
        for (const ToolButton& button : kToolButtons) {
            if (!button.icon) {
                addSeparator();
                continue;
            }
            // This is the menu's own action, so its enabled state and its text serve both places,
            // and the icon set here appears in the menu too.
            QAction& action = commands.action(button.command);
            action.setIcon(IconNamed(button.icon));
            action.setToolTip(Shown(button.tip));
            addAction(&action);
        }
    }
};

}  // namespace

Commands::Commands(CKxeditApp& app, QMainWindow& window) : app_(app), window_(window) {
    // The order matters: addToolBar looks up actions that addMenus has stored.
    addMenus();
    addToolBar();

    // Asking the clipboard is a round trip to its owner, so it is not done at each keystroke.
    const auto lookAtClipboard = [this] {
        const QMimeData* contents = QApplication::clipboard()->mimeData();
        clipboardHasText_ = contents && contents->hasText();
    };
    lookAtClipboard();
    // The clipboard outlives the window. With the window as context, the connection ends when the
    // window is destroyed.
    QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, &window, [this, lookAtClipboard] {
        lookAtClipboard();
        update();
    });
}

void Commands::addMenus() {
    for (const Menu& described : kMenus) {
        QMenu* menu = window_.menuBar()->addMenu(described.title);
        menu->menuAction()->setStatusTip(Shown(described.prompt));
        for (const MenuItem& item : described.items) {
            if (!item.label) {
                menu->addSeparator();
                continue;
            }
            // A command may stand in the menu tables only once. A second entry would replace the
            // first in actions_, and update() would no longer reach the first.
            QAction* action = actions_[item.command] = menu->addAction(item.label);
            if (*item.keys) action->setShortcuts(QKeySequence::listFromString(item.keys));
            action->setStatusTip(item.prompt);
            // The refresh comes after the command, so it sees the selection, the document and the
            // run state that the command left behind.
            QObject::connect(action, &QAction::triggered, [this, command = item.command] {
                execute(command);
                app_.frame().updateCommands();
            });
        }
    }
    // The bars start out visible and the variables hidden, and the marks have to agree with that.
    // The bars are connected only later, in addToolBar, so nothing is shown or hidden here.
    for (const Command command : {Command::ViewVariables, Command::ShowToolBar, Command::ShowStatusBar}) {
        action(command).setCheckable(true);
        action(command).setChecked(command != Command::ViewVariables);
    }
    // These two have no toolbar button, from which the others get their icons.
    action(Command::Undo).setIcon(IconNamed("undo"));
    action(Command::Find).setIcon(IconNamed("find"));

    // QMenu::addAction makes the menu the parent of the action, so the cast holds for any action
    // that addMenus created from the tables.
    const auto menuOf = [this](Command command) { return static_cast<QMenu*>(action(command).parent()); };
    QMenu* fileMenu = menuOf(Command::Exit);
    QObject::connect(fileMenu, &QMenu::aboutToShow, [this, fileMenu] { listRecentFiles(*fileMenu); });
    // The title is asked for at each opening, so a change in the host's title shows the next time.
    // An empty title hides the entry.
    QObject::connect(menuOf(Command::SwitchToHost), &QMenu::aboutToShow, [this] {
        char title[256] = "";
        _KXGETCLIENTTITLE(app_.client(), title, sizeof title);
        // The mnemonic mark is added after the doubling, or it would be doubled as well: "R&D
        // Desk" becomes "&R&&D Desk".
        action(Command::SwitchToHost).setText('&' + WithoutMnemonics(Shown(title)));
        action(Command::SwitchToHost).setVisible(title[0] != '\0');
    });
}

void Commands::addToolBar() {
    auto* bar = new CCueToolBar{*this};
    window_.addToolBar(bar);
    // Keeps away the window's built-in context menu for toolbars, so that the bar is shown and
    // hidden through the command.
    window_.setContextMenuPolicy(Qt::NoContextMenu);
    // Bound to toggled and not to triggered, so a mark set from code moves the bar just as a click
    // does.
    QObject::connect(&action(Command::ShowToolBar), &QAction::toggled, bar, &QWidget::setVisible);
    QObject::connect(&action(Command::ShowStatusBar), &QAction::toggled, window_.statusBar(), &QWidget::setVisible);
}

// Runs at each opening of the File menu. It deletes the entries of the last time, found by their
// object name, and inserts the present ones before Exit in the order of the settings.
void Commands::listRecentFiles(QMenu& fileMenu) {
    const QString mark = "recent";
    // Deleting an action also takes it out of the menu. The closing separator bears the same name,
    // so it goes too and does not pile up.
    qDeleteAll(fileMenu.findChildren<QAction*>(mark));

    QAction* exit = &action(Command::Exit);
    int number = 0;
    for (const std::string& path : app_.settings().recentFiles) {
        // Shortened before the ampersands are doubled; the other way round, the cut could fall
        // between the two of a pair.
        const QString name = fileMenu.fontMetrics().elidedText(Shown(path), Qt::ElideMiddle, 360);
        auto* entry = new QAction{QString{"&%1 "}.arg(++number) + WithoutMnemonics(name), &fileMenu};
        entry->setObjectName(mark);
        // The path is captured by copy, since the loop's reference points into the settings' list,
        // which can change before the click. OpenDocumentFile refreshes the commands itself after
        // loading.
        QObject::connect(entry, &QAction::triggered, [this, path] { app_.OpenDocumentFile(path); });
        fileMenu.insertAction(exit, entry);
    }
    // The menu table already has a separator above this place, so a second one is needed only when
    // there are entries to set apart from Exit.
    if (number > 0) fileMenu.insertSeparator(exit)->setObjectName(mark);
}

// Does not check whether the command is enabled; it relies on Qt, which does not trigger a
// disabled action by click or by shortcut.
void Commands::execute(Command command) {
    CKxeditDoc& document = app_.document();
    CKxeditView& view = app_.frame().view();
    Debugger& debugger = app_.debugger();
    EditorSettings& settings = app_.settings();

    switch (command) {
        case Command::New: return app_.newDocument();
        case Command::Open: return app_.openWithPrompt();
        case Command::Save: document.save(); return;
        case Command::SaveAs: document.saveAs(); return;
        case Command::SummaryInfo: return document.editSummary();
        case Command::Print: return view.printer().printWithDialog(&window_, document.name());
        case Command::PrintSetup: return view.printer().showSetup(&window_);
        case Command::Exit: window_.close(); return;

        case Command::Undo: view.edit().undo(); return;
        case Command::Cut: return view.edit().LeditCut();
        case Command::Copy: return view.edit().LeditCopy();
        case Command::Paste: return view.edit().LeditPaste();
        case Command::Delete: return view.edit().replaceSelection("");
        case Command::SelectAll: return view.edit().LEM_SETSEL({{}, {kLast, kLast}});
        case Command::Find: return view.findText(false);
        case Command::FindNext: return view.findText(true);
        case Command::Replace: return view.replaceText();
        case Command::DialogEditor: return app_.LaunchDialogEditor();

        case Command::CheckSyntax: return document.CheckScriptSyntax();
        case Command::Start: return document.StartScript(KXRS_RUNNING);
        // The answer is dropped: the editor's copy of the run state changes only in
        // CKxeditApp::SetEditorRunState, not here.
        case Command::Pause: KXRUNSTATE(app_.client(), KXRS_PAUSED); return;
        case Command::Stop: return document.StopScript();
        case Command::StepInto: return document.step(KXRS_STEPINTO);
        case Command::StepOver: return document.step(KXRS_STEPOVER);
        case Command::StepOut: return document.step(KXRS_STEPOUT);
        case Command::ToggleBreakpoint: return debugger.toggleBreakpoint();
        case Command::Breakpoints: return debugger.showBreakpoints();
        case Command::ViewVariables: return debugger.toggleVariables();

        // For the general options, the font and the colors, the frame applies the settings after
        // the dialog closes, whether or not the user confirmed.
        case Command::GeneralOptions: ShowGeneralOptions(&window_, settings); return app_.frame().applySettings();
        case Command::CompilerOptions: return ShowCompilerOptions(&window_, settings);
        case Command::RuntimeOptions: return ShowRuntimeOptions(&window_, settings, document.scriptArguments());
        case Command::DebuggerOptions: return debugger.showOptions();
        case Command::Font: ShowFontDialog(&window_, settings); return app_.frame().applySettings();
        case Command::Color: ColorDlgProc(&window_, settings.colors); return app_.frame().applySettings();

        case Command::ShowToolBar:
        case Command::ShowStatusBar: return;  // The bars follow their check marks.
        case Command::SwitchToHost: return app_.frame().SwitchToHostWindow();

        case Command::HelpContents: return ShowKeywordHelp(EditorText(TextId::ContentsHelpKey));
        case Command::ContextHelp: return ShowKeywordHelp(HelpKeyword(view.edit()));
        case Command::SearchHelp: return ShowKeywordHelp("");
        case Command::UsingHelp: return ShowKeywordHelp("Using Help (Editor)");
        case Command::About: return ShowAboutBox(&window_);
    }
}

// Any state other than stopped and paused counts as running. While a step is under way, for
// example, Stop and Pause are enabled and the default case gives false. StepInto falls to the
// default, so unlike StepOver and StepOut it can also begin a run from the stopped state.
bool Commands::isRunCommandEnabled(Command command) const {
    const bool isStopped = app_.runState() == KXRS_STOPPED;
    const bool isPaused = app_.runState() == KXRS_PAUSED;
    switch (command) {
        case Command::CheckSyntax: return isStopped;
        case Command::Stop: return !isStopped;
        case Command::Pause: return !isStopped && !isPaused;
        case Command::StepOver:
        case Command::StepOut:
        case Command::ViewVariables: return isPaused;
        case Command::Breakpoints: return (isStopped || isPaused) && !app_.debugger().breakpoints().records().empty();
        default: return isStopped || isPaused;
    }
}

bool Commands::isEnabled(Command command) const {
    const CKxeditDoc& document = app_.document();
    // The range test rests on the order of the enum. A run command placed outside Start to
    // ViewVariables would skip the checks for a host and a script, and would reach the default
    // below, which enables it.
    if (command == Command::CheckSyntax || (command >= Command::Start && command <= Command::ViewVariables)) {
        return hasHost_ && document.isScript() && !document.isPristine() && isRunCommandEnabled(command);
    }

    CKxeditView& view = app_.frame().view();
    const bool isStopped = app_.runState() == KXRS_STOPPED;
    switch (command) {
        case Command::New:
        case Command::SummaryInfo: return isStopped;
        case Command::Save:
        case Command::SaveAs:
        case Command::Replace:
        case Command::Print:
        case Command::PrintSetup: return isStopped && !document.isPristine();
        case Command::Cut:
        case Command::Copy:
        case Command::Delete: return !view.edit().LEM_GETSEL().isEmpty();
        // Uses the remembered answer, which the clipboard's change signal keeps up to date.
        case Command::Paste: return isStopped && clipboardHasText_;
        case Command::Undo: return view.edit().canUndo();
        case Command::Find: return !document.isPristine();
        case Command::FindNext: return view.finder().LEM_CANFINDNEXT();
        // Commands not named above, such as Exit and the option dialogs, stay enabled in every run
        // state.
        default: return true;
    }
}

// Reads the document, the view and the debugger, so all of them must exist by the first call. It
// has to follow each change that isEnabled depends on, because a disabled action ignores its
// shortcut too.
void Commands::update() {
    for (const auto& [command, action] : actions_) action->setEnabled(isEnabled(command));
    // The key survives the change of text, as it was set apart from the label.
    action(Command::Start)
        .setText(Shown(app_.runState() == KXRS_PAUSED ? TextId::ContinueCommand : TextId::StartCommand));
    // A click has already flipped the mark, and the variables can come and go without this
    // command, so the mark is taken from the window itself. setChecked does not send triggered, so
    // the command is not run again.
    action(Command::ViewVariables).setChecked(app_.debugger().watchWindow().isVisible());
}

}  // namespace kx::editor
