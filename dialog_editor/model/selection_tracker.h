// The selection, and the only way in which objects are moved and resized: by mouse, by key or by a layout command.
// The first selected object is the reference for the others, and the dialog box is never selected with controls.
#pragma once

#include <array>
#include <vector>

#include "dialog_editor/model/control_list.h"

namespace kx::dialog_editor {

enum class HitCode { TopLeft, TopRight, BottomRight, BottomLeft, Top, Right, Bottom, Left, Outside, Dialog, Body };

constexpr bool IsHandle(HitCode code) {
    return code < HitCode::Outside;
}

enum class Alignment { Left, Right, Top, Bottom };
enum class SameSize { Width, Height, Both };

/// How thick the frame around a selected object is, and how big its handles are.
inline constexpr int kSelectionFrame = kSizingFrame + 1;

struct Handle {
    Rect rect;
    HitCode code;
};

/// The handles on a selection frame, in the order of the bits of a `HandleSet`.
std::array<Handle, 8> HandlesOf(const Rect& frame);

class CSelectionTracker {
public:
    struct Item {
        CDlgControl* object;
        Rect tracking;  ///< Where the object would go if the track ended now.

        Rect frame() const { return object->GetScreenRect().grownBy(kSelectionFrame); }
    };

    /// Starts with the dialog box, the list's first object, selected.
    explicit CSelectionTracker(const CControlList& objects)
        : objects_(objects), dialog_(static_cast<CDlgBox&>(objects[0])) {
        Select(dialog_);
    }

    const std::vector<Item>& items() const { return items_; }
    CDlgControl* first() const { return items_.empty() ? nullptr : items_.front().object; }
    CDlgControl* only() const { return items_.size() == 1 ? first() : nullptr; }
    bool isSelected(const CDlgControl& object) const;

    /// With `extend`, adds a control to the selected ones or takes it out, unless it is the last.
    void Select(CDlgControl& object, bool extend = false);
    void ClearSelection();

    HitCode GetHitCode(Point point) const;

    /// The handles that are drawn solid on an item's frame.
    CDlgControl::HandleSet activeHandles(const Item& item) const;

    /// In pixels; 0 is no snapping.
    void SetSnapSteps(Size steps) { snap_ = steps; }

    /// What can be seen of the design, which limits the dialog box and a dropped list.
    void setViewArea(const Rect& area) { viewArea_ = area; }

    /// Starts to follow the mouse from a press at `point`. False when there is nothing to move.
    bool Track(HitCode code, Point point);
    void trackTo(Point point);

    /// Puts the objects where they were last shown. Says whether the mouse went far enough to make it a drag.
    bool endTrack();

    bool isTracking() const { return track_.has_value(); }
    bool isDragging() const { return track_ && track_->isDrag; }

    /// Moves the selection (`Body`), or the `Right` or `Bottom` edge of the only selected object.
    void Nudge(HitCode code, int deltaX, int deltaY);

    void AlignSelection(Alignment alignment);
    void MakeSameSize(SameSize dimension);

    /// False when one of the objects is of a kind that has no content to fit.
    bool SizeSelectionToContent();

private:
    struct Movement {
        HitCode code;
        Rect start;   ///< around all selected objects
        Rect bounds;  ///< what that rectangle must stay in
        Point press;
        bool isDrag = false;
        Size minimum{};  ///< of the first object, which nothing changes while it is being moved
    };

    Movement prepare(HitCode code);
    /// The first object's smallest size. The dialog box must also still hold its controls.
    Size minimumSize() const;
    Point snapped(Point point) const { return {OnGrid(point.x, snap_.width), OnGrid(point.y, snap_.height)}; }
    void showMoved(const Movement& movement, Point corner);
    void showResized(const Movement& movement, Point edges);
    void apply(const Movement& movement);
    /// Moves a control that a layout command has pushed over the dialog box's right or bottom edge back in, at the
    /// same size.
    void keepInside(CDlgControl& object) const;

    const CControlList& objects_;
    CDlgBox& dialog_;
    std::vector<Item> items_;
    Size snap_;
    Rect viewArea_;
    std::optional<Movement> track_;
};

}  // namespace kx::dialog_editor
