/*
 * Runs the design as a whole: starts it, adds and deletes controls, finds room for new ones and
 * passes grid settings to the selection tracker. The tracker works on the same object list, so it
 * is created after the dialog box and dropped before the objects. A new control is created,
 * placed, appended and then selected, and that selection decides where the next one goes. Snapping
 * affects both the tracker's steps and the gaps between controls.
 */
#include "dialog_editor/model/document.h"

namespace kx::dialog_editor {

namespace {

constexpr Size kMargins{8, 6};

}  // namespace

CKxDlgDoc::CKxDlgDoc(const Metrics& metrics) : metrics_(metrics) {
    startNew();
}

void CKxDlgDoc::startNew() {
    const Rect client = startEmpty().clientRect();
    std::unique_ptr<CDlgControl> ok = CreateControl(ControlKind::OkButton, objects_, metrics_);
    const Size size = metrics_.DlgUnitsToPixels(ok->GetDefaultSize());
    ok->setPixels(Rect::At({client.right - margins().width - size.width, margins().height}, size));
    // Leaves OK selected, which is why the Cancel button added next lands right below it.
    AddControl(std::move(ok), false);
    addNewControl(ControlKind::CancelButton);
    selectDialog();
    // Has to come last, because addNewControl marks the design as modified.
    modified = false;
}

CDlgBox& CKxDlgDoc::startEmpty() {
    ClearDialog();
    auto& box = static_cast<CDlgBox&>(objects_.append(std::make_unique<CDlgBox>(metrics_)));
    // A fresh tracker knows neither the view area nor the snap steps, so both are handed over
    // again from the values kept here.
    tracker_ = std::make_unique<CSelectionTracker>(objects_);
    tracker_->setViewArea(viewArea_);
    SetSnap(snaps_);
    return box;
}

void CKxDlgDoc::ClearDialog() {
    // The tracker's items point at the objects, so it goes first.
    tracker_.reset();
    objects_.Reset();
}

void CKxDlgDoc::selectDialog() {
    if (tracker_) tracker_->Select(*dialog());
}

CDlgControl& CKxDlgDoc::AddControl(std::unique_ptr<CDlgControl> control, bool extendSelection) {
    CDlgControl& added = objects_.append(std::move(control));
    // Needs the dialog box in the list already; the parent is what lets the control's units be
    // kept inside it.
    added.setParent(*dialog());
    tracker_->Select(added, extendSelection);
    return added;
}

CDlgControl* CKxDlgDoc::addNewControl(ControlKind kind) {
    std::unique_ptr<CDlgControl> control = CreateControl(kind, objects_, metrics_);
    if (!control || !dialog()) return nullptr;
    modified = true;
    const std::optional<Rect> place = FindFreePosition(control->GetDefaultSize());
    if (!place) return nullptr;
    control->setPixels(*place);
    return &AddControl(std::move(control), false);
}

Size CKxDlgDoc::margins() const {
    // With snapping on, one grid step serves as the gap, which suits positions that are then put
    // on the grid.
    return snaps_ ? gridSteps() : kMargins;
}

Point CKxDlgDoc::below(const Rect& neighbour, int left) const {
    const int top = neighbour.bottom + margins().height;
    return {left, snaps_ ? OnGrid(top, margins().height) : top};
}

Point CKxDlgDoc::inside(const Rect& container) const {
    const Size margin = margins();
    // The top margin counts twice. With snapping off, a group box at 20, 30 gives 28, 42.
    const Point corner{container.left + margin.width, container.top + 2 * margin.height};
    return snaps_ ? Point{OnGrid(corner.x, margin.width), OnGrid(corner.y, margin.height)} : corner;
}

std::optional<Rect> CKxDlgDoc::firstGap(Rect candidate) const {
    const Rect client = dialog()->clientRect();
    const Size margin = margins();
    while (candidate.right < client.right) {
        while (candidate.bottom < client.bottom) {
            // The search skips element 0, the dialog box, which would overlap every candidate. It
            // tests windowRect, so the area of a dropped list does not count as taken.
            const auto obstacle = std::find_if(objects_.begin() + 1, objects_.end(), [&](auto& control) {
                return control->windowRect().overlaps(candidate);
            });
            if (obstacle == objects_.end()) return candidate;
            // Jumps below the obstacle and tests again from the start, since another control may
            // lie there.
            candidate = Rect::At(below((*obstacle)->windowRect(), candidate.left), candidate.size());
        }
        // This column is full, so the search goes on to the right of it, from the top margin.
        const int left = candidate.right + margin.width;
        candidate = Rect::At({snaps_ ? OnGrid(left, margin.width) : left, margin.height}, candidate.size());
    }
    return std::nullopt;
}

std::optional<Rect> CKxDlgDoc::FindFreePosition(Size units) const {
    const Size size = metrics_.DlgUnitsToPixels(units);
    const Rect client = dialog()->clientRect();
    // A control larger than the client area is refused; in every other case a place is returned,
    // if need be one that overlaps.
    if (client.width() < size.width || client.height() < size.height) return std::nullopt;

    const Rect inCorner = Rect::At({margins().width, margins().height}, size);
    Rect candidate = inCorner;
    if (const CDlgControl* selected = onlySelected(); selected && !selected->isDialog()) {
        // Unlike the search, this counts the dropped list, so the new control goes below it.
        const Rect rect = selected->GetScreenRect();
        candidate = Rect::At(selected->isContainer() ? inside(rect) : below(rect, rect.left), size);
        // Next to the selected control, only the client area's edges are tested, not overlap with
        // other controls. A place that does not fit becomes the start of the search.
        if (candidate.right <= client.right && candidate.bottom <= client.bottom) return candidate;
    }
    return firstGap(candidate).value_or(inCorner);
}

bool CKxDlgDoc::DeleteSelection() {
    CDlgControl* successor = firstSelected();
    if (!successor || successor->isDialog()) return false;
    // A copy, because the selection is cleared before the objects die, so that the tracker keeps
    // no pointer to a deleted one.
    const std::vector<CSelectionTracker::Item> doomed = tracker_->items();
    tracker_->ClearSelection();
    for (const CSelectionTracker::Item& item : doomed) {
        // Moves on before the object is removed. If the neighbour is doomed too, its own turn
        // comes later in the loop: deleting A and B from dialog, A, B, C selects C. Past the last
        // control it wraps around to the dialog box, which is never deleted here.
        if (item.object == successor) successor = &objects_.neighbourOf(*successor);
        objects_.remove(*item.object);
    }
    tracker_->Select(*successor);
    modified = true;
    return true;
}

void CKxDlgDoc::setGrid(Size units) {
    grid_ = units;
    // Applies the new grid to the tracker without changing whether it snaps.
    SetSnap(snaps_);
}

void CKxDlgDoc::SetSnap(bool snaps) {
    if (!tracker_) return;
    snaps_ = snaps;
    const platform::BaseUnits& character = metrics_.character;
    const Size oneUnit{character.width / character.kUnitsAcross, character.height / character.kUnitsDown};
    tracker_->SetSnapSteps(snaps ? gridSteps() : oneUnit);
}

Size CKxDlgDoc::nudgeSteps() const {
    return snaps_ ? gridSteps() : metrics_.DlgUnitsToPixels(Size{1, 1});
}

void CKxDlgDoc::setViewArea(const Rect& area) {
    // Kept even without a tracker, so that startEmpty can give it to the next one.
    viewArea_ = area;
    if (tracker_) tracker_->setViewArea(area);
}

}  // namespace kx::dialog_editor
