// The design view and the main window around it.
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "platform/desktop/shell/placement.h"
#include "platform/files/settings.h"
#include "tests/dialog_editor/windows/editor_fixture.h"

namespace kx::dialog_editor {
namespace {

using DesignView = EditorTest;
using MainWindow = EditorTest;

// Tab order is a, b, c. The rectangles do not overlap (a ends at 50,24, b starts at 70,30 and c at
// 20,60), so a click in the middle of one hits that one alone.
constexpr std::string_view kThreeControls =
    "Button 10,10,40,14,\"&Apply\",.a\n CheckBox 70,30,60,20,\"B\",.b\n ListBox 20,60,50,40,\"\",.c";

TEST_F(DesignView, AddsAControlInsideTheSelectedGroupBox) {
    give(Command::GroupBox);
    // Selects the bare dialog, so that the group box is then selected by the click on its middle
    // and not by anything left over from adding it.
    click({230, 160});
    EXPECT_EQ(Selection(document()), "UserDialog");
    click(middleOf("group1"));
    give(Command::CheckBox);
    EXPECT_EQ(placeOf("checkBox1").corner(), placeOf("group1").movedBy(8, 12).corner());

    // Qt appends a new child to its parent's list, so the last one is the widget of the check box
    // just added. The list holds plain QObjects, which is why position and state are read as
    // properties.
    const auto* widget = view().findChild<QWidget*>("clientArea")->children().back();
    EXPECT_TRUE(widget->inherits("QCheckBox"));
    EXPECT_EQ(widget->property("x"), placeOf("checkBox1").left);
    click(middleOf("checkBox1"));
    EXPECT_EQ(Selection(document()), "checkBox1");
    // The click has selected the control in the design without ticking the real check box that
    // draws it.
    EXPECT_EQ(widget->property("checked"), false);
}

TEST_F(DesignView, SelectsByClickShiftClickAndTab) {
    design(kThreeControls);
    // Each row starts from the selection the row before has left. The second shows that a control
    // selected alone stays selected under a shift-click, the fifth that one of several is dropped.
    // Names are listed in the order of selection, not in tab order.
    const std::tuple<const char*, Qt::KeyboardModifiers, const char*> clicks[] = {
        {"b", Qt::ShiftModifier, "b"},     {"b", Qt::ShiftModifier, "b"},   {"a", Qt::ShiftModifier, "b a"},
        {"c", Qt::ShiftModifier, "b a c"}, {"b", Qt::ShiftModifier, "a c"}, {"c", Qt::NoModifier, "c"},
    };
    for (const auto& [name, modifiers, selection] : clicks) {
        click(middleOf(name), modifiers);
        EXPECT_EQ(Selection(document()), selection);
    }
    EXPECT_FALSE(document().modified);
    key(Qt::Key_Tab);
    EXPECT_EQ(Selection(document()), "D");
    // From the dialog, going back twice passes c and reaches b, which is then deleted. The
    // selection moves on to c, the control that followed it.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    key(Qt::Key_Delete);
    EXPECT_EQ(TabOrder(document()), "a c");
    EXPECT_EQ(Selection(document()), "c");
}

TEST_F(DesignView, DragsMoveAndResize) {
    design(kThreeControls);
    const Rect a = placeOf("a");
    const Rect b = placeOf("b");
    // Three pixels either way still count as a click. The next drag, of four, starts a move and
    // carries the control the full four pixels, not just the part beyond the threshold.
    drag(middleOf("a"), 3, -3);
    EXPECT_EQ(placeOf("a"), a);
    EXPECT_FALSE(document().modified);

    drag(middleOf("a"), 4, 0);
    EXPECT_EQ(placeOf("a"), a.movedBy(4, 0));
    EXPECT_TRUE(document().modified);

    click(middleOf("b"), Qt::ShiftModifier);
    dragWithoutRelease(middleOf("b"), -300, -300);
    EXPECT_EQ(view().positionText(), "Pos: 0,0");
    // Keys pressed while the mouse button is down must do nothing: a cut would remove the controls
    // being dragged, and Escape does not put them back.
    key(Qt::Key_X, Qt::ControlModifier);
    key(Qt::Key_Escape);
    EXPECT_EQ(placeOf("a").corner(), Point{});
    release();
    // The selected controls move as one and stop when the first of them meets the dialog's edge.
    // Here that is a, which stood at a.left + 4 after the earlier drag, so b moves by that much
    // and not by 300.
    EXPECT_EQ(placeOf("b"), b.movedBy(-a.left - 4, -a.top));

    click(middleOf("c"));
    const Rect c = placeOf("c");
    // The sizing handle lies just outside the corner. The edge goes to the pointer itself, so the
    // right side ends at 2 + 20 = 22 past its old place, while the bottom stops at the edge of the
    // client area.
    drag({c.right + 2, c.bottom + 2}, 20, 200);
    EXPECT_EQ(placeOf("c"), (Rect{c.left, c.top, c.right + 22, document().dialog()->clientRect().bottom}));
}

TEST_F(DesignView, KeysNudgeByAUnitOrToTheGrid) {
    design(kThreeControls);
    click(middleOf("b"));
    key(Qt::Key_Right);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view().positionText(), "Pos: 71,30");
    // The step is whole pixels, which in some fonts are more than a unit.
    EXPECT_THAT(view().sizeText().toStdString(), testing::AnyOf("Size: 60x21", "Size: 60x22"));

    // The handler has to be in place before the command that opens the dialog. It types into the
    // field that has the focus, so the width of the grid becomes 8 and its height stays 5.
    inDialog("Grid Settings", [](QDialog& dialog) {
        QTest::keyClicks(dialog.focusWidget(), "8");
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    });
    give(Command::GridSettings);
    give(Command::SnapToGrid);
    ASSERT_EQ(document().grid(), (Size{8, 5}));
    // With the grid on, a key goes to the next grid line instead of one unit on: the left edge
    // from 71 to 72, which is 9 * 8.
    key(Qt::Key_Right);
    EXPECT_EQ(named("b").units().left, 72);
    // Resizing snaps the edge, not the width: the right side goes from 72 + 60 = 132 to 136, which
    // is 17 * 8, and the width becomes 64.
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(named("b").units().right, 136);
    drag(middleOf("b"), 33, 21);
    EXPECT_EQ(named("b").units().left, 88);
    EXPECT_EQ(placeOf("b").top % document().gridSteps().height, 0);
}

TEST_F(DesignView, TheGridShowsBesideControlsButNotThroughThem) {
    design("Text 10,10,40,20,\"\",.t\n CheckBox 10,40,40,20,\"\",.c\n OptionButton 10,70,40,20,\"\",.o");
    give(Command::SnapToGrid);
    QImage shot = frame->grab().toImage();
    const QColor dot = view().palette().windowText().color();
    // Counts the pixels that have exactly the colour of the dots. It holds the picture by
    // reference, so it looks at whichever was taken last. The captions are empty because their
    // letters could have the same colour.
    const auto dotsIn = [&](Rect rect) {
        int dots = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) dots += shot.pixelColor(inWindow({x, y})) == dot;
        }
        return dots;
    };
    for (const std::string_view name : {"t", "c", "o"}) {
        Rect place = placeOf(name);
        // An area of the same size right beside the control must have dots, or finding none on the
        // control would prove nothing.
        EXPECT_GT(dotsIn(Rect::At({place.right + 4, place.top}, place.size())), 0) << name;
        // Where a caption would stand, beside any check mark.
        if (name != "t") place.left += document().metrics().checkMarkWidth + 4;
        EXPECT_EQ(dotsIn(place), 0) << name;
    }

    // A group box shows the grid inside, but not through its caption (of blanks, which draw nothing themselves).
    design("GroupBox 10,10,120,60,\"            \",.g");
    shot = frame->grab().toImage();
    const Rect box = placeOf("g");
    const int captionHeight = view().fontMetrics().height();
    // The inset of 4 pixels keeps the frame of the box out of the count.
    EXPECT_GT(dotsIn({box.left + 4, box.top + captionHeight, box.right - 4, box.bottom - 4}), 0);
    EXPECT_EQ(dotsIn({box.left + 8, box.top, box.left + 8 + captionHeight * 3, box.top + captionHeight}), 0);
}

TEST_F(DesignView, ScrollsToTheFarEndOfADialogLargerThanTheWindow) {
    Load(document(), "Begin Dialog D 2000, 1500\nOKButton 1950, 1480, 40, 14, .ok\nEnd Dialog");
    view().refresh();
    auto* scroller = qobject_cast<QScrollArea*>(frame->centralWidget());
    ASSERT_TRUE(scroller);
    // Lets the layout settle first, since the ranges of the scroll bars are read next.
    QApplication::processEvents();
    for (QScrollBar* bar : {scroller->horizontalScrollBar(), scroller->verticalScrollBar()}) {
        EXPECT_GT(bar->maximum(), 0);
        bar->setValue(bar->maximum());
    }
    click(middleOf("ok"));
    EXPECT_EQ(Selection(document()), "ok");
    click({middleOf("ok").x - 100, middleOf("ok").y});
    EXPECT_EQ(Selection(document()), "D");
    const Rect box = document().dialog()->GetScreenRect();
    // The handle is outside the dialog's own rectangle, so the scrolled area must reach a little
    // past the dialog for this drag to work.
    drag({box.right + 1, box.bottom + 1}, -40, -40);
    EXPECT_LT(document().dialog()->units().width(), 2000);
    EXPECT_LT(document().dialog()->units().height(), 1500);
}

TEST_F(DesignView, LayoutCommandsFollowTheFirstSelected) {
    // Units expected for b, as left, top, right and bottom, starting from {72, 32, 136, 56}.
    // AlignRight puts its right side at a's 48 and keeps the width of 64, so the left becomes -16:
    // aligning does not hold a control inside the dialog.
    const std::pair<Command, Rect> cases[] = {
        {Command::AlignLeft, {8, 32, 72, 56}},   {Command::AlignRight, {-16, 32, 48, 56}},
        {Command::AlignTop, {72, 8, 136, 32}},   {Command::AlignBottom, {72, 0, 136, 24}},
        {Command::SizeWidth, {72, 32, 112, 56}}, {Command::SizeHeight, {72, 32, 136, 48}},
        {Command::SizeBoth, {72, 32, 112, 48}},
    };
    for (const auto& [command, units] : cases) {
        // Designed anew for each command, so that none starts from the result of the one before.
        design("Text 8,8,40,16,\"\",.a\n Text 72,32,64,24,\"\",.b");
        click(middleOf("a"));
        // A single selected control has nothing to be aligned with or sized to.
        EXPECT_FALSE(isEnabled(command));
        click(middleOf("b"), Qt::ShiftModifier);
        give(command);
        EXPECT_EQ(named("a").units(), (Rect{8, 8, 48, 24}));
        EXPECT_EQ(named("b").units(), units);
        EXPECT_TRUE(document().modified);
    }
}

TEST_F(DesignView, SizeToContentFitsOnlyPlainCaptions) {
    design("Text 8,8,9,30,\"A caption\",.text\n Text 8,40,9,9,x,.expression\n ListBox 8,60,40,40,\"a\",.list");
    click(middleOf("text"));
    // Both join the selection, so the one key press applies to all three and must pass over these
    // two: the text of an expression is not known here, and a list box is not sized by its string.
    for (const char* name : {"expression", "list"}) click(middleOf(name), Qt::ShiftModifier);
    key(Qt::Key_F7);
    const QFontMetrics font = view().findChild<QWidget*>("clientArea")->fontMetrics();
    // The tolerance allows for rounding, as sizes are kept in dialog units and compared here in
    // pixels.
    EXPECT_NEAR(placeOf("text").width(), font.horizontalAdvance("A caption") + 3, 2);
    EXPECT_NEAR(placeOf("text").height(), font.height(), 2);
    EXPECT_EQ(named("expression").units().size(), (Size{9, 9}));
    EXPECT_EQ(named("list").units().size(), (Size{40, 40}));
    EXPECT_TRUE(document().modified);
}

TEST_F(DesignView, TabOrderModeTakesClicksUntilAKey) {
    design(kThreeControls);
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(isEnabled(Command::Cut));
    click(middleOf("c"));
    // Shift alone must not end the mode, or the click on b would no longer count. The arrow key
    // below does end it, and a, which was not clicked, comes last.
    key(Qt::Key_Shift);
    click(middleOf("b"));
    key(Qt::Key_Right);
    EXPECT_EQ(TabOrder(document()), "c b a");
    EXPECT_TRUE(document().modified);
    EXPECT_FALSE(frame->action(Command::TabOrder)->isChecked());
}

TEST_F(DesignView, ACaptionsMnemonicDoesNotReachItsControl) {
    design("CheckBox 8,8,40,14,\"&Zoom\",.zoom");
    auto* box = view().findChild<QAbstractButton*>();
    key(Qt::Key_Z, Qt::AltModifier);
    // Qt turns the & of a button's caption into an Alt shortcut, which would show as a press, a
    // tick or the focus.
    EXPECT_FALSE(box->isDown() || box->isChecked() || box->hasFocus());
}

TEST_F(DesignView, OurOwnControlsArePastedWithoutAQuestion) {
    design(kThreeControls);
    click(middleOf("a"));
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(document().modified);
    click({200, 150});
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(TabOrder(document()), "b c a");

    // Setting the clipboard to its own text drops whatever the editor had stored beside that text.
    // The same definition now counts as foreign and would replace the dialog, hence the question.
    QApplication::clipboard()->setText(QApplication::clipboard()->text());
    // No leaves the three controls alone; Yes replaces the whole design, so that just the pasted a
    // remains.
    for (const auto& [reply, order] : {std::pair{QMessageBox::No, "b c a"}, {QMessageBox::Yes, "a"}}) {
        answer("paste operation will replace", reply);
        key(Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(TabOrder(document()), order);
    }
}

TEST_F(DesignView, CuttingTheDialogLeavesNothingToWorkOn) {
    const std::string before = WholeText(document());
    click({20, 100}, {}, Qt::RightButton);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().front()->text(), "Cut Dialog");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().front()).center());
    QApplication::processEvents();
    ASSERT_FALSE(document().dialog());

    EXPECT_FALSE(isEnabled(Command::PushButton) || isEnabled(Command::Copy) || isEnabled(Command::TabOrder));
    EXPECT_EQ(view().sizeText(), "");
    // With no dialog there is nothing to select, size, drag or step through, and these must pass
    // without harm. The paste then brings the cut dialog back, and no answer is prepared because
    // it replaces nothing.
    give(Command::SelectAll);
    give(Command::SizeToContent);
    drag({20, 20}, 30, 30);
    key(Qt::Key_Tab);
    give(Command::Paste);
    EXPECT_EQ(WholeText(document()), before);
}

TEST_F(DesignView, ADesignThatGivesNoTextIsNotGivenUp) {
    while (document().objects().size() < 256) document().addNewControl(ControlKind::Text);
    // A document of 256 objects yields no text. Cutting, starting anew and closing, the last two
    // with a Yes to saving, all need that text, so each must leave the design as it is.
    give(Command::SelectAll);
    give(Command::Cut);
    answer("Creating a new dialog", QMessageBox::Yes);
    give(Command::New);
    answer("Save dialog definition", QMessageBox::Yes);
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(document().objects().size(), 256);

    // Declining to save needs no text, so this time the full design is dropped for a new one.
    answer("Creating a new dialog", QMessageBox::No);
    give(Command::New);
    EXPECT_EQ(TabOrder(document()), "okButton cancelButton");
}

TEST_F(DesignView, ADropIsAcceptedOnlyOnceItIsLoaded) {
    const auto drop = [&](const std::string& text) {
        QMimeData data;
        data.setText(QString::fromStdString(text));
        QDragEnterEvent enter{{50, 50}, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {}};
        QDropEvent event{{50, 50}, Qt::CopyAction | Qt::MoveAction, &data, {}, {}};
        QApplication::sendEvent(&view(), &enter);
        answer("drop operation will replace", QMessageBox::Yes);
        if (text == "hello") inDialog("Dialog Error", [](QDialog&) {});
        QApplication::sendEvent(&view(), &event);
        // A drop event names an action even when it was refused, so the action counts only if the
        // event was accepted.
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    };
    // Here the replacement is confirmed first and the text then fails to load, so the drop is
    // refused and the old design stays.
    EXPECT_EQ(drop("hello"), Qt::IgnoreAction);
    EXPECT_EQ(TabOrder(document()), "okButton cancelButton");
    EXPECT_EQ(drop(InDialog(kThreeControls)), Qt::MoveAction);
    EXPECT_EQ(TabOrder(document()), "a b c");
}

TEST_F(DesignView, NoDropReplacesTheObjectWhosePropertiesAreOpen) {
    // The handler runs while the properties are open. The dragged text is a proper dialog, so it
    // is refused for the moment at which it comes, not for what it holds.
    inDialog("Dialog Properties", [&](QDialog&) {
        QMimeData data;
        data.setText(QString::fromStdString(InDialog("")));
        QDragEnterEvent enter{{50, 50}, Qt::CopyAction, &data, Qt::LeftButton, {}};
        QApplication::sendEvent(&view(), &enter);
        EXPECT_FALSE(enter.isAccepted());
    });
    give(Command::Properties);
}

TEST_F(MainWindow, PlacementAndTipsSurviveARestart) {
    const auto showsTip = [&] {
        // Sends the help event straight to the tool bar's button, so that no hovering or waiting
        // is needed.
        QWidget* button = frame->findChild<QToolBar*>()->widgetForAction(frame->action(Command::Copy));
        QHelpEvent event{QEvent::ToolTip, {2, 2}, button->mapToGlobal(QPoint{2, 2})};
        QApplication::sendEvent(button, &event);
        return QToolTip::isVisible() && QToolTip::text() == "Copy";
    };
    frame->setGeometry(40, 50, 500, 400);
    give(Command::ToolTips);
    // Changes the design, so that leaving the editor asks about saving. The placement is written
    // only once the exit goes through, not when it is cancelled.
    give(Command::Label);
    answer("Save dialog definition", QMessageBox::Cancel);
    give(Command::Exit);
    EXPECT_FALSE(platform::Settings::Load("KXDG220E.INI").get("Misc Options", "SizePos"));
    answer("Save dialog definition", QMessageBox::No);
    give(Command::Exit);
    EXPECT_EQ(platform::Settings::Load("KXDG220E.INI").get("Misc Options", "SizePos"), "1,40,50,500,400");

    restart();
    EXPECT_EQ(frame->geometry(), QRect(40, 50, 500, 400));
    EXPECT_FALSE(frame->action(Command::ToolTips)->isChecked());
    EXPECT_FALSE(showsTip());
    give(Command::ToolTips);
    EXPECT_TRUE(showsTip());
}

TEST_F(MainWindow, AnUnusablePlacementIsIgnored) {
    // Blanks after the commas and a negative position are accepted.
    EXPECT_EQ(platform::ParsePlacement("3, -50, 2,300,200")->show, platform::ShowCommand::Maximized);
    // Refused are missing or non-numeric fields, a first number of 0, a width of 0, and a position
    // or width that is far too large.
    for (const char* text :
         {"", "1,2,3", "1,x,3,4,5", "0,9,9,300,200", "1,9,9,0,200", "1,30000,9,300,200", "1,9,9,70000,9"}) {
        EXPECT_FALSE(platform::ParsePlacement(text)) << text;
    }
}

TEST_F(MainWindow, BarsCanBeHidden) {
    EXPECT_TRUE(frame->action(Command::LayoutBar)->isChecked());
    give(Command::LayoutBar);
    EXPECT_FALSE(frame->action(Command::LayoutBar)->isChecked());
    // Finds the layout bar by its place as the second tool bar, so a bar created before it would
    // shift the index.
    EXPECT_FALSE(frame->findChildren<QToolBar*>().at(1)->isVisible());
    EXPECT_TRUE(frame->action(Command::Toolbar)->isChecked() && frame->action(Command::StatusBar)->isChecked());
}

}  // namespace
}  // namespace kx::dialog_editor
