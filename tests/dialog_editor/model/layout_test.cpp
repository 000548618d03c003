// Naming, placing and moving controls.
#include "dialog_editor/model/tab_order.h"
#include "tests/dialog_editor/designs.h"

namespace kx::dialog_editor {
namespace {

/// One dialog unit is one pixel here.
class Layout : public testing::Test {
protected:
    // The dialog's frame starts at (-5, -24), because its inner area has its origin at (0, 0), so
    // the view must begin at negative coordinates to show it.
    Layout() { document.setViewArea({-11, -30, 500, 400}); }

    CSelectionTracker& tracker() { return *document.tracker(); }
    void select(std::string_view name) { tracker().Select(Named(document, name)); }
    Rect placeOf(std::string_view name) { return Named(document, name).GetScreenRect(); }
    Point add(ControlKind kind) { return document.addNewControl(kind)->windowRect().corner(); }

    // Gives the upper left pixel of a handle, computed from the frame around the object. The code
    // must be one that has a handle: the search result is dereferenced unchecked, so Body or
    // Outside would not do.
    Point handleOf(std::string_view name, HitCode code) {
        const auto handles = HandlesOf(placeOf(name).grownBy(kSelectionFrame));
        return std::find_if(handles.begin(), handles.end(), [&](const Handle& h) { return h.code == code; })
            ->rect.corner();
    }

    // Runs a whole mouse gesture on the current selection, so select the object first. A failed
    // ASSERT_TRUE leaves only this helper, and the test goes on with the object unmoved.
    void drag(Point from, Point to) {
        ASSERT_TRUE(tracker().Track(tracker().GetHitCode(from), from));
        tracker().trackTo(to);
        tracker().endTrack();
    }

    // A closed combo is 12 pixels high here: a dropped list at top 10 covers 10 to 22 when closed,
    // whatever its height in the definition.
    CKxDlgDoc document{{.character = {4, 8}, .captionHeight = 20, .closedComboHeight = 12}};
};

TEST_F(Layout, NewNamesTakeTheFirstFreeNumber) {
    Load(document, InDialog("CheckBox 1,2,3,4,\"\",.CHECKBOX2"));
    EXPECT_EQ(document.addNewControl(ControlKind::CheckBox)->name, "checkBox3");
    add(ControlKind::Button);
    add(ControlKind::Button);
    select("button1");
    // The selection passes to the next control in tab order. When the deleted control was the
    // last, it falls back to the dialog, which cannot be deleted itself.
    document.DeleteSelection();
    EXPECT_EQ(Selection(document), "button2");
    EXPECT_EQ(document.addNewControl(ControlKind::Button)->name, "button1");
    document.DeleteSelection();
    EXPECT_EQ(Selection(document), "D");
    EXPECT_FALSE(document.DeleteSelection());
}

TEST_F(Layout, ANewControlGoesInOrBelowTheSelectedOneElseIntoAGap) {
    Load(document, InDialog("GroupBox 3,4,60,90,\"\",.g\nDropListBox 101,3,40,50,\"\",.d"));
    select("g");
    EXPECT_EQ(add(ControlKind::Text), (Point{11, 16}));
    // The first text is now the selected control, so this one goes below it rather than to the
    // group box's corner.
    EXPECT_EQ(add(ControlKind::Text), (Point{11, 33}));
    select("d");
    // The open list counts, not just the closed field: 3 + 50 is 53, and a gap of 6 gives 59.
    EXPECT_EQ(add(ControlKind::Text), (Point{101, 59}));
    select("D");
    EXPECT_EQ(add(ControlKind::Text), (Point{8, 100}));
    EXPECT_EQ(add(ControlKind::ListBox), (Point{76, 76}));

    document.SetSnap(true);
    select("g");
    EXPECT_EQ(add(ControlKind::Text), (Point{5, 10}));

    Load(document, "Begin Dialog D 59, 100\nEnd Dialog");
    // No room is left, so the result is null. This calls addNewControl directly because the helper
    // add would dereference it.
    EXPECT_EQ(document.addNewControl(ControlKind::ListBox), nullptr);
}

TEST_F(Layout, HitsHandlesBodiesAndWhatLiesInAGroupBox) {
    Load(document,
         InDialog("GroupBox 0,10,100,60,\"\",.g\nText 20,20,30,10,\"\",.t\nDropListBox 120,10,40,50,\"\",.d"));
    // The text wins over the group box around it. Right and bottom edges are exclusive: x = 50 is
    // past the text's 20 + 30, and y = 22 is past the closed list's 10 + 12.
    for (const auto& [point, index] : {std::pair{Point{25, 25}, 2}, {{50, 25}, 1}, {{125, 21}, 3}, {{125, 22}, -1}}) {
        EXPECT_EQ(document.objects().ControlAt(point), index);
    }
    using enum HitCode;
    // Handles lie just outside the object: for t, (35, 17) hits Top, but (25, 17) falls between
    // two handles and reaches the dialog. Those of d surround the open list, which ends at 10 + 50
    // = 60, hence Bottom at y = 62. The left handle of g, at x = -3, is off the dialog and gives
    // Outside.
    const std::tuple<const char*, Point, HitCode> cases[] = {
        {"t", {15, 15}, TopLeft},  {"t", {54, 34}, BottomRight},   {"t", {35, 17}, Top},      {"t", {25, 17}, Dialog},
        {"t", {20, 20}, Body},     {"g", {-3, 40}, Outside},       {"d", {140, 62}, Bottom},  {"D", {50, 50}, Dialog},
        {"D", {-8, -27}, Outside}, {"D", {207, 127}, BottomRight}, {"D", {50, -10}, Outside},
    };
    for (const auto& [name, point, code] : cases) {
        select(name);
        EXPECT_EQ(tracker().GetHitCode(point), code) << name << " at " << point.x << ", " << point.y;
    }
}

TEST_F(Layout, ResizingKeepsTheMinimumAndOnlyADroppedListMayLeaveTheDialog) {
    Load(document, InDialog("Text 20,20,30,20,\"\",.t\nDropListBox 120,10,40,50,\"\",.d"));
    select("t");
    // The left edge goes to the pointer at 48, which leaves 2 pixels up to the right edge at 50,
    // so that edge is pushed to 58 to keep the minimum width of 10.
    drag({17, 30}, {48, 0});
    EXPECT_EQ(placeOf("t"), (Rect{48, 20, 58, 40}));
    drag({60, 42}, {900, 900});
    EXPECT_EQ(placeOf("t"), (Rect{48, 20, 200, 120}));
    select("d");
    // The open list may pass the dialog's bottom at 120, but a drag stops at the view's bottom,
    // 400. The Body nudge below is not held by that limit and reaches 401.
    drag({140, 62}, {140, 900});
    EXPECT_EQ(placeOf("d"), (Rect{120, 10, 160, 400}));
    tracker().Nudge(HitCode::Right, 1, 0);
    tracker().Nudge(HitCode::Body, 0, 1);
    EXPECT_EQ(placeOf("d"), (Rect{120, 11, 161, 401}));
    select("D");
    // The width stays 200 because t reaches that far. The height stops at 395, which leaves 5
    // pixels for the frame above the view's bottom at 400.
    drag({207, 127}, {-900, 900});
    EXPECT_EQ(document.dialog()->units().size(), (Size{200, 395}));
}

// A script refuses a control that sticks out on the right or at the bottom; only a dropped list's list may.
TEST_F(Layout, TheDialogBoxShrinksNoFurtherThanItsControls) {
    using enum HitCode;
    // A handle dragged to a point, or Shift and an arrow key that move an edge by a step.
    const std::tuple<HitCode, bool, Point, Size> cases[] = {
        {Right, false, {-900, 60}, {130, 120}},         {Bottom, false, {70, -900}, {137, 102}},
        {BottomRight, false, {-900, -900}, {130, 102}}, {Right, true, {-50, 0}, {130, 120}},
        {Bottom, true, {0, -50}, {137, 102}},
    };
    // The OK button fixes the least width, 100 + 30 = 130. The least height comes from the closed
    // list, 90 + 12 = 102, and not from its open bottom at 140.
    for (const auto& [code, byKey, to, size] : cases) {
        Load(document,
             "Begin Dialog D 137, 120\nOKButton 100, 58, 30, 15, .ok\n"
             "DropListBox 10, 90, 40, 50, \"\", .d\nEnd Dialog");
        select("D");
        if (byKey) {
            tracker().Nudge(code, to.x, to.y);
        } else {
            drag(handleOf("D", code), to);
        }
        EXPECT_EQ(document.dialog()->units().size(), size) << to.x << ", " << to.y;
        EXPECT_THAT(WholeText(document), testing::HasSubstr("Begin Dialog D " + std::to_string(size.width) + ", " +
                                                            std::to_string(size.height)));
        // Shrinking may move only the right and bottom edges; the upper left corner stays put.
        EXPECT_EQ(document.dialog()->windowRect().corner(), (Point{-5, -24}));
    }

    // One that already lay outside, and beyond the view, makes the box grow to hold it.
    Load(document, "Begin Dialog D 137, 120\nOKButton 600, 58, 30, 15, .ok\nEnd Dialog");
    select("D");
    tracker().Nudge(Right, -1, 0);
    EXPECT_EQ(document.dialog()->units().size(), (Size{630, 120}));
    EXPECT_EQ(document.dialog()->windowRect().corner(), (Point{-5, -24}));
}

// The minimum size would push the far edge out of the dialog, where a script refuses the control.
TEST_F(Layout, AHandleDraggedPastTheFarEdgeKeepsTheControlInside) {
    using enum HitCode;
    // The dragged edge stops 10 units from the far edge if that has room, or else both edges stay
    // within 137 by 120. Left dragged to 900 gives 127 to 137, so the far edge moves from 130 to
    // the border.
    const std::tuple<HitCode, Point, Rect, const char*> cases[] = {
        {Left, {900, 65}, {127, 58, 137, 73}, "OKButton 127, 58, 10, 15"},
        {Top, {115, 900}, {100, 110, 130, 120}, "OKButton 100, 110, 30, 10"},
        {TopLeft, {900, 900}, {127, 110, 137, 120}, "OKButton 127, 110, 10, 10"},
        {Right, {-900, 65}, {100, 58, 110, 73}, "OKButton 100, 58, 10, 15"},
        {Bottom, {115, -900}, {100, 58, 130, 68}, "OKButton 100, 58, 30, 10"},
    };
    for (const auto& [code, to, place, statement] : cases) {
        Load(document, "Begin Dialog D 137, 120\nOKButton 100, 58, 30, 15, .ok\nEnd Dialog");
        select("ok");
        drag(handleOf("ok", code), to);
        EXPECT_EQ(placeOf("ok"), place) << statement;
        EXPECT_THAT(WholeText(document), testing::HasSubstr(statement));
    }
}

TEST_F(Layout, LayoutCommandsKeepTheControlsInside) {
    // Each command would carry b over an edge, so b is shifted back with its new size kept.
    // Aligned left with a, it would span 100 to 160; moved back by 23, it ends at 137. Made as
    // large as a, it would span 120 to 150 and becomes 107 to 137.
    const std::tuple<const char*, std::function<void(CSelectionTracker&)>, Rect> cases[] = {
        {"0, 40, 60, 40",
         [](CSelectionTracker& tracker) { tracker.AlignSelection(Alignment::Left); },
         {77, 40, 137, 80}},
        {"0, 40, 60, 40", [](CSelectionTracker& tracker) { tracker.AlignSelection(Alignment::Top); }, {0, 80, 60, 120}},
        {"120, 0, 10, 10", [](CSelectionTracker& tracker) { tracker.MakeSameSize(SameSize::Both); }, {107, 0, 137, 30}},
    };
    for (const auto& [place, command, moved] : cases) {
        Load(document, std::string{"Begin Dialog D 137, 120\nPushButton 100, 90, 30, 30, \"\", .a\nPushButton "} +
                           place + ", \"\", .b\nEnd Dialog");
        select("a");
        // Although b is added last, a remains the model that b is aligned to or sized after, and
        // must not move.
        tracker().Select(Named(document, "b"), true);
        command(tracker());
        EXPECT_EQ(placeOf("b"), moved) << place;
        EXPECT_EQ(placeOf("a"), (Rect{100, 90, 130, 120}));
    }
}

TEST_F(Layout, OnlyTheMovedEdgesAreConvertedAgain) {
    CKxDlgDoc odd{kOddMetrics};
    Load(odd, InDialog("Text 3,4,31,11,\"\",.t"));
    CDlgControl& text = Named(odd, "t");
    // Left goes from 3 units, 5 pixels, to 7 pixels, which is 4 units. A move converts the
    // position only and keeps the size in units.
    odd.tracker()->Nudge(HitCode::Body, 2, 0);
    EXPECT_EQ(text.units(), Rect::At({4, 4}, {31, 11}));
    for (int left = 8; left < 30; ++left) {
        // Only the left edge changes. The right edge at 35 units is 61.25 pixels, so it has no
        // exact pixel value and must not be derived again from its pixels.
        text.setPixels({left, text.windowRect().top, text.windowRect().right, text.windowRect().bottom});
        ASSERT_EQ(text.units().right, 35);
    }
}

// A script gets an error for a control that sticks out of its dialog by even one unit.
TEST_F(Layout, RoundingDoesNotPushAControlOverTheEdge) {
    CKxDlgDoc odd{kOddMetrics};
    // Sixteen sizes and thirteen dialog widths cover every remainder of the ratios 7/4 and 13/8,
    // so each way of rounding occurs.
    for (int size = 20; size < 36; ++size) {
        for (int dialogPixels = 300; dialogPixels < 313; ++dialogPixels) {
            CDlgBox& dialog = odd.startEmpty();
            dialog.setPixels(Rect::At(dialog.windowRect().corner(), {dialogPixels, dialogPixels}));
            CDlgControl& text = *odd.addNewControl(ControlKind::Text);
            text.setUnits(Rect::At({}, {size, size}));
            // Far more than the dialog's size, so the text is stopped by the right and bottom
            // edges, where a unit rounded up would stick out.
            odd.tracker()->Nudge(HitCode::Body, 1000, 1000);
            ASSERT_LE(text.units().right, dialog.units().right) << size << " in " << dialogPixels;
            ASSERT_LE(text.units().bottom, dialog.units().bottom) << size << " in " << dialogPixels;

            odd.tracker()->Nudge(HitCode::Body, -50, -50);
            ASSERT_EQ(text.units().size(), (Size{size, size}));
        }
    }
}

TEST_F(Layout, TabOrderFollowsTheClicks) {
    Load(document, InDialog("Text 0,0,9,9,1,.a : Text 10,0,9,9,1,.b : Text 20,0,9,9,1,.c : Text 30,0,9,9,1,.d"));
    using enum TabOrdering::Click;
    TabOrdering ordering{document};
    // Next puts the clicked control right after the one clicked before: c after d turns "c a d b"
    // into "a d c b". ResumeHere moves nothing and makes a the one to follow, so b then comes
    // after a. StartOver puts its control first.
    const std::tuple<const char*, TabOrdering::Click, const char*> steps[] = {
        {"c", Next, "c a b d"},       {"a", Next, "c a b d"}, {"d", Next, "c a d b"},      {"c", Next, "a d c b"},
        {"a", ResumeHere, "a d c b"}, {"b", Next, "a b d c"}, {"c", StartOver, "c a b d"}, {"d", Next, "c d a b"},
    };
    for (const auto& [name, click, order] : steps) {
        EXPECT_TRUE(ordering.SetTabPosition(placeOf(name).corner(), click));
        EXPECT_EQ(TabOrder(document), order);
    }
    // A click that hits no control is refused.
    EXPECT_FALSE(ordering.SetTabPosition({100, 100}, Next));
}

TEST(CaptionValue, DecidesItsKindFromTheText) {
    CCaptionValue value;
    value.Set("  42", CCaptionValue::Kind::FromText);
    EXPECT_EQ(value.number(), 42);
    // The same object is set again, so the 42 from before must not survive: trailing letters make
    // the text an expression, whose number is 0.
    value.Set("42x", CCaptionValue::Kind::FromText);
    EXPECT_EQ(value.DisplayText(), "<Expression>");
    EXPECT_EQ(value.number(), 0);
}

}  // namespace
}  // namespace kx::dialog_editor
