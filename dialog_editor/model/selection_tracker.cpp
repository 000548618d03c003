/*
 * Keeps the selected objects and turns mouse drags, key nudges and layout commands into new
 * positions and sizes. A drag runs through `Track`, `trackTo` and `endTrack`: `prepare` measures
 * the start, the bounds and the minimum size once, `trackTo` changes only the `tracking`
 * rectangles, and `endTrack` applies them to the objects. `Nudge` takes the same path in one call.
 * While a track runs, nudges and layout commands do nothing, whereas selecting or clearing drops
 * the track unapplied. Items are plain pointers, so an object must leave the selection before it
 * is destroyed.
 */
#include "dialog_editor/model/selection_tracker.h"

#include <cstdlib>

namespace kx::dialog_editor {

namespace {

constexpr int kDragThreshold = 3;

struct Edges {
    bool left;
    bool top;
    bool right;
    bool bottom;
};

// A code that is no handle, such as `Body`, has no edges, so callers need not sort it out first.
Edges EdgesOf(HitCode code) {
    using enum HitCode;
    return {code == Left || code == TopLeft || code == BottomLeft, code == Top || code == TopLeft || code == TopRight,
            code == Right || code == TopRight || code == BottomRight,
            code == Bottom || code == BottomLeft || code == BottomRight};
}

/// Unlike std::clamp, this takes a range that is too narrow: the low end wins.
int Limited(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

/// How far `rect` must go to line up with `reference`.
Point OffsetToAlign(const Rect& rect, const Rect& reference, Alignment alignment) {
    switch (alignment) {
        case Alignment::Left: return {reference.left - rect.left, 0};
        case Alignment::Right: return {reference.right - rect.right, 0};
        case Alignment::Top: return {0, reference.top - rect.top};
        case Alignment::Bottom: return {0, reference.bottom - rect.bottom};
    }
    return {};
}

}  // namespace

// The handles lie within the thickness of the frame: if that is 4, a frame from 0 to 100 has
// handles starting at 0, 48 and 96. Bit 0 of a `HandleSet` is the first entry, so a set of 3 means
// left and right, and another order here would put the handles on the wrong sides.
std::array<Handle, 8> HandlesOf(const Rect& frame) {
    const int right = frame.right - kSelectionFrame;
    const int bottom = frame.bottom - kSelectionFrame;
    const int centre = frame.left + frame.width() / 2 - kSelectionFrame / 2;
    const int middle = frame.top + frame.height() / 2 - kSelectionFrame / 2;
    const auto at = [](int x, int y, HitCode code) {
        return Handle{Rect::At({x, y}, {kSelectionFrame, kSelectionFrame}), code};
    };
    return {at(frame.left, middle, HitCode::Left),       at(right, middle, HitCode::Right),
            at(centre, frame.top, HitCode::Top),         at(frame.left, frame.top, HitCode::TopLeft),
            at(right, frame.top, HitCode::TopRight),     at(centre, bottom, HitCode::Bottom),
            at(frame.left, bottom, HitCode::BottomLeft), at(right, bottom, HitCode::BottomRight)};
}

bool CSelectionTracker::isSelected(const CDlgControl& object) const {
    return std::any_of(items_.begin(), items_.end(), [&](const Item& item) { return item.object == &object; });
}

void CSelectionTracker::Select(CDlgControl& object, bool extend) {
    track_.reset();
    // An object that cannot be moved does not share the selection, whichever of the two was
    // selected first.
    if (!extend || !object.isMovable() || (first() && !first()->isMovable())) items_.clear();
    if (!isSelected(object)) {
        items_.push_back({&object, object.GetScreenRect()});
    } else if (items_.size() > 1) {
        // When the first object is taken out, the next one becomes the reference.
        std::erase_if(items_, [&](const Item& item) { return item.object == &object; });
    }
}

void CSelectionTracker::ClearSelection() {
    track_.reset();
    items_.clear();
}

HitCode CSelectionTracker::GetHitCode(Point point) const {
    if (items_.empty()) return HitCode::Outside;
    const bool inDialog = dialog_.clientRect().contains(point);
    const HitCode background = inDialog ? HitCode::Dialog : HitCode::Outside;
    const bool inFrame =
        std::any_of(items_.begin(), items_.end(), [&](const Item& item) { return item.frame().contains(point); });
    if (!inFrame) return background;
    // With several objects selected no handle can be hit: a point in one of their frames counts as
    // the body.
    if (!only()) return inDialog ? HitCode::Body : HitCode::Outside;

    const CDlgControl& object = *only();
    if (!inDialog && !object.isDialog() && !object.dropsDown()) return HitCode::Outside;
    const auto handles = HandlesOf(items_.front().frame());
    for (size_t i = 0; i < handles.size(); ++i) {
        if ((object.handleSet() >> i & 1) && handles[i].rect.contains(point)) return handles[i].code;
    }
    return !object.isDialog() && object.GetScreenRect().contains(point) ? HitCode::Body : background;
}

CDlgControl::HandleSet CSelectionTracker::activeHandles(const Item& item) const {
    return item.object == first() ? item.object->handleSet() : 0;
}

CSelectionTracker::Movement CSelectionTracker::prepare(HitCode code) {
    const auto extentOf = [&](const Item& item) {
        // A move is bounded by `windowRect`, the closed box of a dropped list, so the list itself
        // may hang out below. A resize works on the whole screen rectangle.
        return code == HitCode::Body ? item.object->windowRect() : item.object->GetScreenRect();
    };
    Movement movement{code, extentOf(items_.front()), first()->isDialog() ? viewArea_ : dialog_.clientRect()};
    for (Item& item : items_) {
        item.tracking = item.object->GetScreenRect();
        movement.start = movement.start.unitedWith(extentOf(item));
    }
    if (first()->dropsDown() && EdgesOf(code).bottom) movement.bounds.bottom = viewArea_.bottom;
    movement.minimum = minimumSize();
    // The dialog box's corner stays where it is, so it grows to hold its controls even where they lie beyond the view.
    if (first()->isDialog()) {
        movement.bounds = movement.bounds.unitedWith(Rect::At(movement.start.corner(), movement.minimum));
    }
    return movement;
}

Size CSelectionTracker::minimumSize() const {
    Size minimum = first()->minimumSize();
    if (!first()->isDialog()) return minimum;
    // A script refuses a control whose right or bottom edge lies outside. A dropped list's list may hang below, but not
    // its closed box.
    const Rect window = dialog_.windowRect();
    const Rect client = dialog_.clientRect();
    for (const auto& object : objects_) {
        if (object->isDialog()) continue;
        const Rect box = object->windowRect();
        // The control's right edge plus the border beyond the client area, measured from the
        // window's left edge: a control ending at 150, a border of 5 and a window starting at 10
        // need a width of 145.
        minimum.width = std::max(minimum.width, box.right + (window.right - client.right) - window.left);
        minimum.height = std::max(minimum.height, box.bottom + (window.bottom - client.bottom) - window.top);
    }
    return minimum;
}

void CSelectionTracker::showMoved(const Movement& movement, Point corner) {
    const Rect& start = movement.start;
    const Rect& bounds = movement.bounds;
    // Snapping comes before limiting, so the bounds win over the grid. With bounds from 0 to 100
    // and a selection 40 wide starting at 20, a corner at 75 is held at 60, and the items move by
    // 40.
    corner = snapped(corner);
    const int deltaX = Limited(corner.x, bounds.left, bounds.right - start.width()) - start.left;
    const int deltaY = Limited(corner.y, bounds.top, bounds.bottom - start.height()) - start.top;
    // Measured from the objects, which stay where they are until `apply`, so repeated mouse moves
    // do not add up.
    for (Item& item : items_) item.tracking = item.object->GetScreenRect().movedBy(deltaX, deltaY);
}

void CSelectionTracker::showResized(const Movement& movement, Point edges) {
    const Edges moved = EdgesOf(movement.code);
    const Size& minimum = movement.minimum;
    edges = snapped(edges);
    Rect rect = movement.start;
    if (moved.left) rect.left = edges.x;
    if (moved.right) rect.right = edges.x;
    if (moved.top) rect.top = edges.y;
    if (moved.bottom) rect.bottom = edges.y;
    // The minimum size pushes the far edge, but never out of the bounds: a script refuses a control that sticks out
    // of its dialog. The moved edge gives way instead.
    const Rect& bounds = movement.bounds;
    if ((moved.left || moved.right) && rect.width() < minimum.width) {
        // With a minimum of 10, dragging the left edge of an object from 80 to 88 on to 85 pushes
        // its right edge to 95. If the bounds end at 90, the object becomes 80 to 90.
        rect.right = std::min(rect.left + minimum.width, bounds.right);
        rect.left = rect.right - minimum.width;
    }
    if ((moved.top || moved.bottom) && rect.height() < minimum.height) {
        rect.bottom = std::min(rect.top + minimum.height, bounds.bottom);
        rect.top = rect.bottom - minimum.height;
    }
    items_.front().tracking = rect;
}

void CSelectionTracker::apply(const Movement& movement) {
    for (const Item& item : items_) {
        const Rect before = item.object->GetScreenRect();
        if (movement.code == HitCode::Body) {
            item.object->moveBy(item.tracking.left - before.left, item.tracking.top - before.top);
        } else if (item.tracking != before) {
            item.object->setPixels(item.tracking);
        }
    }
}

bool CSelectionTracker::Track(HitCode code, Point point) {
    const bool canMove = code == HitCode::Body && first() && first()->isMovable();
    // A second press during a track is refused, so it cannot replace the starting point. Resizing
    // needs exactly one selected object.
    if (track_ || !(canMove || (IsHandle(code) && only()))) return false;
    track_ = prepare(code);
    track_->press = point;
    return true;
}

void CSelectionTracker::trackTo(Point point) {
    if (!track_) return;
    Movement& track = *track_;
    // Measured before the point is limited: a handle may lie outside the bounds, and pressing it is not yet a drag.
    track.isDrag |= std::max(std::abs(point.x - track.press.x), std::abs(point.y - track.press.y)) > kDragThreshold;
    // The flag stays set once it is true: 3 pixels on either axis are still a click, 4 make a
    // drag, and returning to the press point does not undo it.
    if (!track.isDrag) return;

    point = {Limited(point.x, track.bounds.left, track.bounds.right),
             Limited(point.y, track.bounds.top, track.bounds.bottom)};
    // A move keeps the distance between the press and the selection's corner, while a resized edge
    // goes to the mouse position itself.
    if (track.code == HitCode::Body) {
        showMoved(track, {track.start.left + point.x - track.press.x, track.start.top + point.y - track.press.y});
    } else {
        showResized(track, point);
    }
}

bool CSelectionTracker::endTrack() {
    const bool wasDrag = isDragging();
    if (wasDrag) apply(*track_);
    track_.reset();
    return wasDrag;
}

void CSelectionTracker::Nudge(HitCode code, int deltaX, int deltaY) {
    if (track_ || !first() || (deltaX == 0 && deltaY == 0)) return;
    if (code == HitCode::Body ? !first()->isMovable() : !only()) return;
    // Kept local, so `isTracking` stays false. A resize counts from the right and bottom edges,
    // which is why only those handles suit a nudge.
    const Movement movement = prepare(code);
    const Rect& start = movement.start;
    if (code == HitCode::Body) {
        showMoved(movement, {start.left + deltaX, start.top + deltaY});
    } else {
        showResized(movement, {std::min(start.right + deltaX, movement.bounds.right),
                               std::min(start.bottom + deltaY, movement.bounds.bottom)});
    }
    apply(movement);
}

void CSelectionTracker::keepInside(CDlgControl& object) const {
    if (object.isDialog()) return;
    // Only past the right and the bottom edge does a script refuse it. A dropped list may hang below the dialog, but
    // the box itself may not.
    const Rect client = dialog_.clientRect();
    // Never positive, so an object is only pulled left or up: one that ends at 215 in a client
    // area ending at 200 moves by -15.
    const int deltaX = std::min(0, client.right - object.GetScreenRect().right);
    const int deltaY = std::min(0, client.bottom - object.windowRect().bottom);
    if (deltaX != 0 || deltaY != 0) object.moveBy(deltaX, deltaY);
}

void CSelectionTracker::AlignSelection(Alignment alignment) {
    if (track_) return;
    for (const Item& item : items_) {
        // The first object comes first and has no offset from itself, but `keepInside` may still
        // shift it. Reading its rectangle anew in each pass lines the others up with its final
        // place.
        const Point offset = OffsetToAlign(item.object->GetScreenRect(), first()->GetScreenRect(), alignment);
        item.object->moveBy(offset.x, offset.y);
        keepInside(*item.object);
    }
}

void CSelectionTracker::MakeSameSize(SameSize dimension) {
    if (track_) return;
    for (size_t i = 1; i < items_.size(); ++i) {
        const Size reference = first()->GetScreenRect().size();
        Rect rect = items_[i].object->GetScreenRect();
        // `Both` passes both tests. The top left corner stays put until `keepInside`: with a
        // reference 50 wide, an object from 10 to 30 becomes 10 to 60.
        if (dimension != SameSize::Height) rect.right = rect.left + reference.width;
        if (dimension != SameSize::Width) rect.bottom = rect.top + reference.height;
        items_[i].object->setPixels(rect);
        keepInside(*items_[i].object);
    }
}

bool CSelectionTracker::SizeSelectionToContent() {
    if (track_) return true;
    bool allFitted = true;
    for (const Item& item : items_) {
        // `&=` calls `SizeToContent` even after an earlier object has failed, which a
        // short-circuiting `&&` would not.
        allFitted &= item.object->SizeToContent();
        keepInside(*item.object);
    }
    return allFitted;
}

}  // namespace kx::dialog_editor
