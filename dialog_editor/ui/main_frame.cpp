/*
 * Wires one table of commands to the menus, bars, popups and the design view. createActions makes
 * one QAction for each entry of kCommands, and triggering it runs perform and then refreshes the
 * view. The view calls back through onRefreshed, upon which updateCommands sets what is enabled
 * and checked from the state of the document, the bars and the clipboard. Settings are read while
 * the window is built and written when it closes. Actions must exist before the menus and bars
 * that show them, and all of these before the first updateCommands.
 */
#include "dialog_editor/ui/main_frame.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QWhatsThis>

#include "dialog_editor/ui/about_box.h"
#include "dialog_editor/ui/design_view.h"
#include "dialog_editor/ui/messages.h"
#include "platform/desktop/shell/placement.h"
#include "platform/files/settings.h"

namespace kx::dialog_editor {

namespace {

constexpr std::string_view kSettingsFile = "KXDG220E.INI";
constexpr std::string_view kSection = "Misc Options";
constexpr std::string_view kPlacementKey = "SizePos";
constexpr std::string_view kToolTipsKey = "ToolTipsEnabled";
// Used when the settings hold no placement that can be read.
constexpr QSize kDefaultSize{900, 600};

// Marks the document as modified even if the selection was already aligned.
void Align(CKxDlgDoc& document, Alignment alignment) {
    document.tracker()->AlignSelection(alignment);
    document.modified = true;
}

void MakeSameSize(CKxDlgDoc& document, SameSize dimension) {
    document.tracker()->MakeSameSize(dimension);
    document.modified = true;
}

void SizeToContent(CKxDlgDoc& document) {
    if (!document.tracker()) return;
    if (!document.tracker()->SizeSelectionToContent()) QApplication::beep();
    // With the dialog itself selected this adds nothing, but |= keeps a flag that an earlier
    // change has set.
    document.modified |= !document.firstSelected()->isDialog();
}

// The text passed in is only a sample to measure, and updateCommands soon replaces it. The indent
// is set before the size hint is taken, so that the width includes it, and the pane does not shift
// its neighbours as the digits change.
QLabel* AddPane(QStatusBar* bar, const QString& widestText) {
    auto* pane = new QLabel{widestText};
    pane->setIndent(pane->fontMetrics().height() / 2);
    pane->setMinimumWidth(pane->sizeHint().width());
    bar->addPermanentWidget(pane);
    return pane;
}

}  // namespace

QIcon IconNamed(const QString& name) {
    return QIcon{":/icons/" + name + ".svg"};
}

// helpFile_ is declared before view_ and so is initialized first. The view must be given the
// member, since the parameter has been moved from.
CMainFrame::CMainFrame(std::string helpFile) : helpFile_(std::move(helpFile)), view_(new CKxDlgView{this, helpFile_}) {
    setWindowTitle(kApplicationTitle);
    // A dialog may be larger than the window, and its caption and handles must stay within reach.
    auto* scroller = new QScrollArea{this};
    scroller->setFrameShape(QFrame::NoFrame);
    // Lets the view fill the window while it fits. Scroll bars appear once the view's minimum size
    // is larger than the visible area.
    scroller->setWidgetResizable(true);
    scroller->setWidget(view_);
    setCentralWidget(scroller);
    createActions();
    createMenus();
    createBars();
    readSettings();

    // Set only now, because updateCommands uses the actions, the bars and the panes created above.
    view_->onRefreshed = [this] { updateCommands(); };
    view_->onContextMenu = [this](QPoint onScreen) { showDesignMenu(onScreen); };
    view_->setFocus();
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &CMainFrame::clipboardChanged);
    // The signal reports changes only, so the text that is already on the clipboard has to be
    // looked for once. This also brings the first updateCommands.
    clipboardChanged();
}

void CMainFrame::createActions() {
    for (const CommandEntry& entry : kCommands) {
        QAction* added = addAction(entry.text);
        added->setShortcuts(*entry.keys ? QKeySequence::listFromString(entry.keys) : QList<QKeySequence>{});
        if (*entry.icon) added->setIcon(IconNamed(entry.icon));
        added->setToolTip(entry.tip);
        added->setStatusTip(entry.prompt);
        added->setWhatsThis(entry.prompt);
        // Keeps a reference to the table's entry, not to a local copy, so it stays valid after the
        // loop.
        connect(added, &QAction::triggered, this, [this, &entry] {
            perform(entry.command);
            view_->refresh();
        });
        // The command's value is its index here, while the array is as long as kCommands. Each
        // command in the table therefore needs a value below the number of entries, and one of its
        // own, or it would take another's place.
        actions_[static_cast<size_t>(entry.command)] = added;
    }
    using enum Command;
    for (const Command command : {SnapToGrid, TabOrder, Toolbar, LayoutBar, StatusBar, ToolTips}) {
        action(command)->setCheckable(true);
    }
    // Affects menus only: the toolbar keeps the icon, and the menu shows the check mark alone.
    action(SnapToGrid)->setIconVisibleInMenu(false);
}

// Takes a QWidget so that it serves menus and toolbars alike. QWidget has no addSeparator, which
// is why separators are made by hand. Both places get the same QAction, so enabling or checking it
// once reaches each of them.
void CMainFrame::fill(QWidget* menuOrBar, std::initializer_list<Command> commands) {
    for (const Command command : commands) {
        if (command == Command::Separator) {
            auto* separator = new QAction{menuOrBar};
            separator->setSeparator(true);
            menuOrBar->addAction(separator);
        } else {
            menuOrBar->addAction(action(command));
        }
    }
}

void CMainFrame::createMenus() {
    using enum Command;
    fill(menuBar()->addMenu("&File"), {New, Separator, Exit});
    fill(menuBar()->addMenu("&Edit"), {Cut, Copy, Paste, Delete, Separator, SelectAll, Separator, Properties});
    fill(menuBar()->addMenu("&Controls"),
         {PushButton, OptionButton, CheckBox, Separator, TextBox, ListBox, StaticComboBox, DropComboBox, DropListBox,
          Separator, GroupBox, Label, Picture});
    QMenu* layout = menuBar()->addMenu("&Layout");
    fill(layout->addMenu("&Align"), {AlignLeft, AlignRight, AlignTop, AlignBottom});
    fill(layout->addMenu("&Size"), {SizeWidth, SizeHeight, SizeBoth});
    fill(layout, {Command::SizeToContent, Separator, GridSettings, Separator, SnapToGrid, TabOrder});
    fill(menuBar()->addMenu("&Window"), {Toolbar, LayoutBar, StatusBar, Separator, ToolTips});
    fill(menuBar()->addMenu("&Help"), {HelpContents, HelpSearch, HelpOnHelp, Separator, About});
}

void CMainFrame::createBars() {
    using enum Command;
    standardBar_ = addToolBar("Standard");
    fill(standardBar_, {New, Separator, Cut, Copy, Paste, Separator, PushButton, OptionButton, CheckBox, GroupBox,
                        ListBox, StaticComboBox, DropComboBox, DropListBox, Label, TextBox, Picture});
    layoutBar_ = addToolBar("Layout");
    fill(layoutBar_, {AlignLeft, AlignRight, AlignTop, AlignBottom, Separator, SizeWidth, SizeHeight, SizeBoth,
                      Separator, SnapToGrid});
    positionPane_ = AddPane(statusBar(), "Pos: 000,000");
    sizePane_ = AddPane(statusBar(), "Size: 000x000");
}

void CMainFrame::popUp(QPoint onScreen, std::initializer_list<PopupItem> items) {
    auto* menu = new QMenu{this};
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const PopupItem& item : items) {
        if (item.command == Command::Separator) {
            menu->addSeparator();
            continue;
        }
        QAction* command = action(item.command);
        QAction* entry = menu->addAction(item.text);
        entry->setEnabled(command->isEnabled());
        entry->setCheckable(command->isCheckable());
        entry->setChecked(command->isChecked());
        entry->setStatusTip(command->statusTip());
        // Queued, so that the command runs from the event loop after the menu has handled the
        // click, and not inside it. That matters for commands that open a dialog of their own.
        connect(entry, &QAction::triggered, command, &QAction::trigger, Qt::QueuedConnection);
    }
    menu->popup(onScreen);
}

// Needs a selection, since the first selected object decides between the menu for the dialog and
// the one for controls.
void CMainFrame::showDesignMenu(QPoint onScreen) {
    using enum Command;
    if (view_->document().firstSelected()->isDialog()) {
        popUp(onScreen, {{Cut, "Cut Dialog"},
                         {Copy, "Copy Dialog"},
                         {Paste, "Paste"},
                         {Separator},
                         {GridSettings, "Grid Settings..."},
                         {SnapToGrid, "Snap to Grid"},
                         {TabOrder, "Set Tab Order"},
                         {Separator},
                         {Properties, "Properties"}});
    } else {
        popUp(onScreen, {{Cut, "Cut"},
                         {Copy, "Copy"},
                         {Paste, "Paste"},
                         {Separator},
                         {AlignLeft, "Align Left"},
                         {AlignTop, "Align Top"},
                         {Command::SizeToContent, "Size to Content"},
                         {Separator},
                         {Properties, "Properties"}});
    }
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event) {
    using enum Command;
    // Both areas are direct children of the window, so their geometry is in the same coordinates
    // as the event's position. What remains is mainly the toolbars and the status bar.
    if (menuBar()->geometry().contains(event->pos()) || centralWidget()->geometry().contains(event->pos())) return;
    popUp(event->globalPos(), {{Toolbar, "Toolbar"},
                               {LayoutBar, "Layout Bar"},
                               {StatusBar, "Status Bar"},
                               {Separator},
                               {ToolTips, "Show ToolTips"}});
}

// Carries out a command without asking whether it is allowed: disabled actions do not trigger, so
// isMet has decided that before. The caller refreshes the view afterwards, so no case needs to.
void CMainFrame::perform(Command command) {
    CKxDlgDoc& document = view_->document();
    switch (command) {
        case Command::New: view_->newDialog(); break;
        case Command::Exit: close(); break;

        case Command::Cut: view_->cut(); break;
        case Command::Copy: view_->copy(); break;
        case Command::Paste: view_->paste(); break;
        case Command::Delete: view_->deleteSelection(); break;
        case Command::SelectAll: document.selectDialog(); break;
        case Command::Properties: view_->EditSelected(); break;

        // Adds a standard button. The Button Type choice in its properties turns it into OK or
        // Cancel.
        case Command::PushButton: document.addNewControl(ControlKind::Button); break;
        case Command::OptionButton: document.addNewControl(ControlKind::OptionButton); break;
        case Command::CheckBox: document.addNewControl(ControlKind::CheckBox); break;
        case Command::TextBox: document.addNewControl(ControlKind::TextBox); break;
        case Command::ListBox: document.addNewControl(ControlKind::ListBox); break;
        case Command::StaticComboBox: document.addNewControl(ControlKind::StaticComboBox); break;
        case Command::DropComboBox: document.addNewControl(ControlKind::DropComboBox); break;
        case Command::DropListBox: document.addNewControl(ControlKind::DropListBox); break;
        case Command::GroupBox: document.addNewControl(ControlKind::GroupBox); break;
        case Command::Label: document.addNewControl(ControlKind::Text); break;
        case Command::Picture: document.addNewControl(ControlKind::Picture); break;

        case Command::AlignLeft: Align(document, Alignment::Left); break;
        case Command::AlignRight: Align(document, Alignment::Right); break;
        case Command::AlignTop: Align(document, Alignment::Top); break;
        case Command::AlignBottom: Align(document, Alignment::Bottom); break;
        case Command::SizeWidth: MakeSameSize(document, SameSize::Width); break;
        case Command::SizeHeight: MakeSameSize(document, SameSize::Height); break;
        case Command::SizeBoth: MakeSameSize(document, SameSize::Both); break;
        case Command::SizeToContent: SizeToContent(document); break;
        case Command::GridSettings: view_->editGrid(); break;
        case Command::SnapToGrid: document.SetSnap(!document.snaps()); break;
        case Command::TabOrder: view_->toggleTabOrder(); break;

        // isHidden tells whether the bar itself was hidden, whatever the state of the window. With
        // isVisible, a bar in a window not yet shown would count as hidden.
        case Command::Toolbar: standardBar_->setVisible(standardBar_->isHidden()); break;
        case Command::LayoutBar: layoutBar_->setVisible(layoutBar_->isHidden()); break;
        case Command::StatusBar: statusBar()->setVisible(statusBar()->isHidden()); break;
        case Command::ToolTips: toolTips_.setEnabled(!toolTips_.isEnabled()); break;

        case Command::Help:
        case Command::HelpContents: OpenHelp(this, helpFile_, "Dialog Editor"); break;
        case Command::HelpSearch: OpenHelp(this, helpFile_, ""); break;
        case Command::HelpOnHelp: OpenHelp(this, helpFile_, "How to Use Help"); break;
        case Command::ContextHelp: QWhatsThis::enterWhatsThisMode(); break;
        case Command::About: ShowAboutBox(this); break;
        // Stands only for a gap in the lists given to fill and popUp, and has nothing to do.
        case Command::Separator: break;
    }
}

bool CMainFrame::isMet(Needs needs) const {
    // Compares positions, so the order of the enumerators in Needs matters: those declared after
    // DialogBox are refused while the tab order is being set. DialogBox and Design share their
    // test below, and can differ only here.
    if (needs > Needs::DialogBox && view_->isSettingTabOrder()) return false;
    const CKxDlgDoc& document = view_->document();
    switch (needs) {
        case Needs::Nothing: return true;
        case Needs::Text: return clipboardHasText_;
        case Needs::DialogBox:
        case Needs::Design: return document.dialog();
        case Needs::OneObject: return document.onlySelected();
        // The dialog can be selected too, but does not count as a control.
        case Needs::Control: return document.firstSelected() && !document.firstSelected()->isDialog();
        // Something is selected, but it is not the only one. Control may hold at the same time, as
        // it looks at the first object alone.
        case Needs::Several: return document.firstSelected() && !document.onlySelected();
    }
    return false;
}

void CMainFrame::updateCommands() {
    for (const CommandEntry& entry : kCommands) action(entry.command)->setEnabled(isMet(entry.needs));
    action(Command::SnapToGrid)->setChecked(view_->document().snaps());
    action(Command::TabOrder)->setChecked(view_->isSettingTabOrder());
    // The constructor calls this before the window is shown, when isVisible would be false for
    // every bar. isVisibleTo tells whether the bar will show along with the window.
    action(Command::Toolbar)->setChecked(standardBar_->isVisibleTo(this));
    action(Command::LayoutBar)->setChecked(layoutBar_->isVisibleTo(this));
    action(Command::StatusBar)->setChecked(statusBar()->isVisibleTo(this));
    action(Command::ToolTips)->setChecked(toolTips_.isEnabled());
    positionPane_->setText(view_->positionText());
    sizePane_->setText(view_->sizeText());
}

void CMainFrame::clipboardChanged() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // The clipboard may have no data to offer, in which case the pointer is null. The answer is
    // kept for isMet, which runs for each command at every update.
    clipboardHasText_ = data && data->hasText();
    updateCommands();
}

void CMainFrame::readSettings() {
    const auto settings = platform::Settings::Load(kSettingsFile);
    // Tool tips are on unless the settings say 0.
    toolTips_.setEnabled(settings.getNumber(kSection, kToolTipsKey, 1) != 0);
    // A missing entry is parsed as empty text. If no placement comes of it, the window opens at
    // 900 by 600.
    if (const auto placement = platform::ParsePlacement(settings.get(kSection, kPlacementKey).value_or(""))) {
        platform::ApplyPlacement(*this, *placement);
    } else {
        resize(kDefaultSize);
    }
}

void CMainFrame::writeSettings() const {
    // Loads the file again and replaces two entries in it, instead of writing a file with nothing
    // but these.
    auto settings = platform::Settings::Load(kSettingsFile);
    settings.set(kSection, kPlacementKey, platform::FormatPlacement(platform::PlacementOf(*this)));
    settings.set(kSection, kToolTipsKey, toolTips_.isEnabled() ? "1" : "0");
    settings.save();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // If the user decides to stay, the event is not accepted, Qt keeps the window open, and
    // neither the settings nor onClosed are touched.
    event->setAccepted(view_->ConfirmClose());
    if (!event->isAccepted()) return;
    // Comes before onClosed, whose listeners may count on the settings being written. The window
    // still has its placement at this point.
    writeSettings();
    if (onClosed) onClosed();
}

}  // namespace kx::dialog_editor
