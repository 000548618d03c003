// The design: one dialog box with its controls, the selection and the grid. After the dialog box has been cut there
// is no design, and no selection tracker, until a new one is made or pasted.
#pragma once

#include "dialog_editor/model/control_list.h"
#include "dialog_editor/model/selection_tracker.h"

namespace kx::dialog_editor {

class CKxDlgDoc {
public:
    /// Starts with a new design.
    explicit CKxDlgDoc(const Metrics& metrics);
    CKxDlgDoc(const CKxDlgDoc&) = delete;
    CKxDlgDoc& operator=(const CKxDlgDoc&) = delete;

    const Metrics& metrics() const { return metrics_; }
    CControlList& objects() { return objects_; }
    const CControlList& objects() const { return objects_; }
    CDlgBox* dialog() const { return tracker_ ? static_cast<CDlgBox*>(&objects_[0]) : nullptr; }
    CSelectionTracker* tracker() const { return tracker_.get(); }
    CDlgControl* firstSelected() const { return tracker_ ? tracker_->first() : nullptr; }
    CDlgControl* onlySelected() const { return tracker_ ? tracker_->only() : nullptr; }

    /// Replaces the design by a dialog box with an OK and a Cancel button.
    void startNew();

    /// Replaces the design by a dialog box without controls.
    CDlgBox& startEmpty();

    void ClearDialog();
    void selectDialog();

    /// Puts a control that has its place last in the tab order, and selects it.
    CDlgControl& AddControl(std::unique_ptr<CDlgControl> control, bool extendSelection);

    /// Adds a new control at a free position; none when the dialog box is too small for it.
    CDlgControl* addNewControl(ControlKind kind);

    /// Pixels for a new control of a size in dialog units: in or below the selected control, else the first gap.
    std::optional<Rect> FindFreePosition(Size units) const;

    /// False, and nothing happens, when the dialog box is selected.
    bool DeleteSelection();

    /// The grid's spacing in dialog units, and in pixels.
    Size grid() const { return grid_; }
    Size gridSteps() const { return metrics_.DlgUnitsToPixels(grid_); }
    void setGrid(Size units);

    bool snaps() const { return snaps_; }
    void SetSnap(bool snaps);

    /// How far an arrow key moves the selection.
    Size nudgeSteps() const;

    void setViewArea(const Rect& area);

    bool modified = false;

private:
    /// The space that a new control keeps from the dialog box's edges and from its neighbours.
    Size margins() const;
    Point below(const Rect& neighbour, int left) const;
    Point inside(const Rect& container) const;
    std::optional<Rect> firstGap(Rect candidate) const;

    const Metrics metrics_;
    CControlList objects_;
    std::unique_ptr<CSelectionTracker> tracker_;
    Size grid_{5, 5};
    bool snaps_ = false;
    Rect viewArea_;
};

}  // namespace kx::dialog_editor
