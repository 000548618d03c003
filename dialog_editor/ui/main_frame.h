// The main window: menus, toolbars and status bar around the design view, and the settings that outlast it.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <initializer_list>
#include <string>

#include "dialog_editor/ui/commands.h"
#include "platform/desktop/shell/tool_tips.h"

class QLabel;

namespace kx::dialog_editor {

class CKxDlgView;

QIcon IconNamed(const QString& name);

class CMainFrame : public QMainWindow {
public:
    explicit CMainFrame(std::string helpFile);

    CKxDlgView& view() const { return *view_; }
    QAction* action(Command command) const { return actions_[static_cast<size_t>(command)]; }

    /// Called once the window has been closed and its settings written.
    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    /// A command under another text than it has in the main menu.
    struct PopupItem {
        Command command;
        const char* text = "";
    };

    void createActions();
    void createMenus();
    void createBars();
    void fill(QWidget* menuOrBar, std::initializer_list<Command> commands);
    void popUp(QPoint onScreen, std::initializer_list<PopupItem> items);
    void showDesignMenu(QPoint onScreen);

    void perform(Command command);
    bool isMet(Needs needs) const;
    void updateCommands();
    void clipboardChanged();

    void readSettings();
    void writeSettings() const;

    std::string helpFile_;
    std::array<QAction*, std::size(kCommands)> actions_{};
    CKxDlgView* view_;
    QToolBar* standardBar_ = nullptr;
    QToolBar* layoutBar_ = nullptr;
    QLabel* positionPane_ = nullptr;
    QLabel* sizePane_ = nullptr;
    platform::ToolTipSwitch toolTips_;
    bool clipboardHasText_ = false;  ///< Kept, because asking means waiting for another program.
};

}  // namespace kx::dialog_editor
