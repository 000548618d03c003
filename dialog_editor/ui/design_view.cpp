// The design view: what it shows, and its mouse and keyboard. The clipboard and dragging are in design_exchange.cpp.
#include "dialog_editor/ui/design_view.h"

#include <QApplication>
#include <QKeyEvent>

#include "dialog_editor/ui/control_windows.h"
#include "dialog_editor/ui/design_painting.h"
#include "dialog_editor/ui/grid_dialog.h"
#include "dialog_editor/ui/property_dialogs.h"
#include "platform/desktop/widgets/dialog_font.h"

namespace kx::dialog_editor {

namespace {

/// A see-through child of the view that is drawn by a function.
class Layer : public QWidget {
public:
    using Draw = std::function<void(QPainter&, const QRect& area)>;

    // Being transparent holds for a layer's children as well, so presses on the controls' widgets
    // also reach the view, which does all the hit testing.
    Layer(QWidget* parent, Qt::WindowType type, Draw draw) : QWidget(parent, type), draw_(std::move(draw)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

private:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter{this};
        draw_(painter, event->rect());
    }

    Draw draw_;
};

Qt::CursorShape CursorFor(HitCode code) {
    switch (code) {
        case HitCode::TopLeft:
        case HitCode::BottomRight: return Qt::SizeFDiagCursor;
        case HitCode::TopRight:
        case HitCode::BottomLeft: return Qt::SizeBDiagCursor;
        case HitCode::Top:
        case HitCode::Bottom: return Qt::SizeVerCursor;
        case HitCode::Left:
        case HitCode::Right: return Qt::SizeHorCursor;
        default: return Qt::ArrowCursor;
    }
}

// A modifier by itself must not count as a key press: pressing Shift for a Shift+click would
// otherwise end the setting of the tab order.
bool IsModifier(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt;
}

/// In dialog units: where the first selected object is, or is being dragged to.
std::optional<Rect> ReportedPlace(const CKxDlgDoc& document) {
    const CDlgControl* object = document.firstSelected();
    if (!object) return std::nullopt;
    const bool isDragged = document.tracker()->isDragging();
    const Rect pixels = isDragged ? document.tracker()->items().front().tracking : object->GetScreenRect();
    // The dialog box is reported at 0,0, and only its size is converted.
    if (object->isDialog()) return Rect::At({}, document.metrics().PixelsToDlgUnits(pixels.size()));
    // At rest the control's stored units are shown, which spares them the rounding of a trip
    // through pixels.
    return isDragged ? object->unitsAt(pixels) : object->units();
}

}  // namespace

// MeasureMetrics can already ask this widget for its style and font, as the QWidget base is
// complete before the members are built.
CKxDlgView::CKxDlgView(QWidget* parent, std::string helpFile)
    : QWidget(parent), helpFile_(std::move(helpFile)), document_(MeasureMetrics(*this)) {
    // The mnemonics of a subwindow work only while it has the focus. This one never has, so a control captioned
    // "&File" neither gets pressed nor takes Alt+F from the menu.
    clientArea_ = new Layer{this, Qt::SubWindow, [this](QPainter& painter, const QRect& area) {
                                if (document_.snaps()) DrawGrid(painter, palette(), area, document_.gridSteps());
                            }};
    clientArea_->setObjectName("clientArea");
    clientArea_->setFont(platform::DialogFont());
    // Made after clientArea_, the overlay lies above it, and thus above the controls' widgets,
    // which are children of clientArea_.
    overlay_ = new Layer{this, Qt::Widget, [this](QPainter& painter, const QRect&) {
                             // The overlay covers the whole view, so its origin has to be moved to
                             // the client area. The grid's layer has its corner there already.
                             painter.translate(origin());
                             if (tabOrdering_) {
                                 DrawTabNumbers(painter, palette(), document_.objects());
                             } else if (document_.tracker()) {
                                 DrawFrames(painter, palette(), *document_.tracker());
                             }
                         }};
    setFocusPolicy(Qt::StrongFocus);
    // Right presses then surely arrive at mousePressEvent, from where rightPress asks for the menu
    // itself.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Without this, moves would come only while a button is held, and the cursor could not change
    // over the handles.
    setMouseTracking(true);
    setAcceptDrops(true);
    refresh();
}

void CKxDlgView::refresh() {
    const CDlgBox* dialog = document_.dialog();
    if (dialog) clientArea_->setGeometry(ToQRect(dialog->clientRect()).translated(origin()));
    // Room for the whole dialog box, with as much space after it as before it, so that what scrolls the view reaches
    // its far edge and handles.
    const QRect window = dialog ? ToQRect(dialog->windowRect()).translated(origin()) : QRect{};
    // QRect::right() is the last pixel inside, hence the + 1. A window at x 10 and 300 wide has
    // its right at 309, which gives a minimum width of 310 + 10 = 320.
    setMinimumSize(dialog ? QSize{window.right() + 1 + window.left(), window.bottom() + 1 + window.top()} : QSize{});
    clientArea_->setVisible(dialog != nullptr);
    for (const auto& object : document_.objects()) {
        if (object->isDialog()) continue;
        // A control gets its window at the first refresh after it has joined the document, and
        // holds it from then on.
        if (!object->window) object->window = CreateControlWindow(*object, clientArea_);
        object->window->refresh();
    }
    showTracking();
}

// The light form of refresh(), for use during a drag: it repaints and reports, but leaves the
// controls' widgets where they are, since only the outlines and the status texts change.
void CKxDlgView::showTracking() {
    update();
    if (onRefreshed) onRefreshed();
}

// The client area's corner within the view. The model counts from that corner, so painting adds
// this offset and mouse input takes it off: with an origin of 12,30 a click at 50,50 is the
// design's 38,20.
QPoint CKxDlgView::origin() const {
    const Point origin = ClientOrigin(document_.metrics());
    return {origin.x, origin.y};
}

Point CKxDlgView::designPoint(const QMouseEvent& event) const {
    const QPoint point = event.position().toPoint() - origin();
    return {point.x(), point.y()};
}

QString CKxDlgView::positionText() const {
    const std::optional<Rect> place = ReportedPlace(document_);
    return place ? QString{"Pos: %1,%2"}.arg(place->left).arg(place->top) : "";
}

QString CKxDlgView::sizeText() const {
    const std::optional<Rect> place = ReportedPlace(document_);
    return place ? QString{"Size: %1x%2"}.arg(place->width()).arg(place->height()) : "";
}

void CKxDlgView::deleteSelection() {
    if (!document_.DeleteSelection()) QApplication::beep();
}

void CKxDlgView::EditSelected() {
    CDlgControl* object = document_.onlySelected();
    // A false result leaves the flag alone, so that earlier changes still count as unsaved.
    if (object && EditProperties(this, helpFile_, *object, document_.objects())) document_.modified = true;
}

void CKxDlgView::editGrid() {
    CGridDlg dialog{this, helpFile_, document_.grid()};
    if (dialog.exec() == QDialog::Accepted) document_.setGrid(dialog.grid());
}

void CKxDlgView::toggleTabOrder() {
    if (tabOrdering_) {
        tabOrdering_.reset();
    } else if (document_.objects().size() > 1) {
        // With only the dialog box in the list there would be no order to set, hence the test for
        // more than one object.
        tabOrdering_.emplace(document_);
        // The cursor may still be the sizing arrow of a handle, and handles are not shown or used
        // in this mode.
        setCursor(Qt::ArrowCursor);
    }
}

bool CKxDlgView::event(QEvent* event) {
    // No command may change the design under a drag.
    if (event->type() == QEvent::ShortcutOverride && isTracking()) {
        // An accepted override makes Qt deliver the key as a plain key press instead of a
        // shortcut. keyPressEvent then swallows it, unless it is Escape.
        event->accept();
        return true;
    }
    // The release will go to whatever has taken the mouse.
    if (event->type() == QEvent::FocusOut && isTracking()) {
        endTrack();
        refresh();
    }
    return QWidget::event(event);
}

// Paints only the background and the dialog box. All else comes from child widgets, which Qt
// paints on top of this.
void CKxDlgView::paintEvent(QPaintEvent*) {
    QPainter painter{this};
    painter.fillRect(rect(), palette().base());
    painter.translate(origin());
    if (document_.dialog()) DrawDialogBox(painter, palette(), *document_.dialog());
}

void CKxDlgView::resizeEvent(QResizeEvent*) {
    overlay_->setGeometry(rect());
    // The visible area in the design's coordinates: with an origin of 12,30 it starts at -12,-30.
    document_.setViewArea(Rect::At({-origin().x(), -origin().y()}, {width(), height()}));
}

void CKxDlgView::keyPressEvent(QKeyEvent* event) {
    // This test also guards handleKey, which uses the tracker without checking that there is one.
    if (!document_.dialog() || IsModifier(event->key())) return QWidget::keyPressEvent(event);
    if (tabOrdering_) {
        // The key that ends the mode does nothing else, so an arrow or Delete does not touch the
        // design here.
        tabOrdering_.reset();
    } else if (isTracking()) {
        if (event->key() == Qt::Key_Escape) endTrack();
    } else if (handleKey(event->key(), event->modifiers().testFlag(Qt::ShiftModifier))) {
        document_.modified = true;
    } else {
        // QWidget ignores the event, which lets it travel on to the parent.
        return QWidget::keyPressEvent(event);
    }
    refresh();
}

bool CKxDlgView::handleKey(int key, bool withShift) {
    CSelectionTracker& tracker = *document_.tracker();
    const Size step = document_.nudgeSteps();
    // Shift turns a move into a change of size, by nudging the right or bottom edge in place of
    // the body. With a step of 4, Shift+Right takes the right edge 4 further and leaves the left
    // one.
    const HitCode across = withShift ? HitCode::Right : HitCode::Body;
    const HitCode down = withShift ? HitCode::Bottom : HitCode::Body;
    switch (key) {
        case Qt::Key_Delete: deleteSelection(); break;
        // Qt reports Shift+Tab as Key_Backtab, so both keys come here and Shift alone sets the
        // direction. They arrive at all because focusNextPrevChild() declines to move the focus.
        // first() must not be null, so something has to be selected.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            tracker.Select(document_.objects().neighbourOf(*tracker.first(), withShift ? -1 : 1));
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter: EditSelected(); break;
        case Qt::Key_Left: tracker.Nudge(across, -step.width, 0); break;
        case Qt::Key_Right: tracker.Nudge(across, step.width, 0); break;
        case Qt::Key_Up: tracker.Nudge(down, 0, -step.height); break;
        case Qt::Key_Down: tracker.Nudge(down, 0, step.height); break;
        default: return false;
    }
    return true;
}

void CKxDlgView::SetCursorFor(Point point) {
    const CSelectionTracker* tracker = document_.tracker();
    setCursor(tracker && !tabOrdering_ ? CursorFor(tracker->GetHitCode(point)) : Qt::ArrowCursor);
}

void CKxDlgView::mousePressEvent(QMouseEvent* event) {
    if (!document_.dialog()) return;
    // Each press withdraws the leave to drag the design out; only a left press on the dialog box's
    // background grants it again.
    mayDragOut_ = false;
    if (event->button() == Qt::LeftButton) {
        leftPress(designPoint(*event), event->modifiers().testFlag(Qt::ShiftModifier));
    } else if (event->button() == Qt::RightButton) {
        rightPress(designPoint(*event), event->globalPosition().toPoint());
    }
    refresh();
}

// Tries the press in turn as a click in tab order mode, a grip on a handle, a press off the
// controls and a press on a control. Handles come before controls, because they may lie over a
// neighbour.
void CKxDlgView::leftPress(Point point, bool withShift) {
    if (tabOrdering_) {
        return setTabPosition(point, withShift ? TabOrdering::Click::ResumeHere : TabOrdering::Click::Next);
    }
    // Kept for endTrack, which looks up the control that was clicked, and for mouseMoveEvent,
    // which measures how far the mouse has gone.
    press_ = point;
    CSelectionTracker& tracker = *document_.tracker();
    const HitCode code = tracker.GetHitCode(point);
    if (IsHandle(code)) {
        tracker.Track(code, point);
        return;
    }
    const int index = code == HitCode::Outside ? -1 : document_.objects().ControlAt(point);
    if (index < 0) {
        document_.selectDialog();
        mayDragOut_ = code != HitCode::Outside;
        return;
    }
    CDlgControl& control = document_.objects()[index];
    if (withShift || !tracker.isSelected(control)) tracker.Select(control, withShift);
    // With Shift the press only alters the selection and starts no drag.
    if (!withShift) tracker.Track(HitCode::Body, point);
}

// While the tab order is being set or a drag is on, a right press just ends that; the menu takes
// another press.
void CKxDlgView::rightPress(Point point, QPoint onScreen) {
    if (tabOrdering_) return tabOrdering_.reset();
    if (isTracking()) return endTrack();
    const HitCode code = document_.tracker()->GetHitCode(point);
    if (code == HitCode::Outside) return;
    if (code == HitCode::Dialog) {
        // A negative index, for no control, becomes 0, the dialog box, so the menu has an object
        // to act on. With any other hit code the selection stays as it is.
        document_.tracker()->Select(document_.objects()[std::max(document_.objects().ControlAt(point), 0)]);
    }
    // Done before the menu opens, so that the frames already show what its commands will apply to.
    refresh();
    if (onContextMenu) onContextMenu(onScreen);
}

void CKxDlgView::setTabPosition(Point point, TabOrdering::Click click) {
    if (!tabOrdering_->SetTabPosition(point, click)) tabOrdering_.reset();
}

// The common end of a drag, be it by release, Escape, right press or loss of focus. If the tracker
// reports no change, the press counts as a mere click. There must be a tracker.
void CKxDlgView::endTrack() {
    CSelectionTracker& tracker = *document_.tracker();
    if (tracker.endTrack()) {
        document_.modified = true;
    } else if (const int clicked = document_.objects().ControlAt(press_); clicked > 0 && !tracker.only()) {
        // The press left the others selected in case it was the start of a drag.
        tracker.Select(document_.objects()[clicked]);
    }
}

void CKxDlgView::mouseMoveEvent(QMouseEvent* event) {
    const Point point = designPoint(*event);
    if (isTracking()) {
        document_.tracker()->trackTo(point);
        return showTracking();
    }
    SetCursorFor(point);
    // The sum of both directions: 6 across and 4 down make 10, enough for a start distance of 10.
    const int distance = QPoint{point.x - press_.x, point.y - press_.y}.manhattanLength();
    if (mayDragOut_ && event->buttons().testFlag(Qt::LeftButton) && distance >= QApplication::startDragDistance()) {
        // dragOut() clears mayDragOut_, so one press starts at most one drag.
        dragOut();
    }
}

void CKxDlgView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    mayDragOut_ = false;
    if (isTracking()) {
        endTrack();
        refresh();
    }
    // The drag may have put a handle under the mouse, or taken one away, without a further move to
    // update the cursor.
    SetCursorFor(designPoint(*event));
}

void CKxDlgView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends a double click in place of the second press, after the first has already been
    // handled as a press of its own. Anything but a left one on a design is therefore treated as
    // the press that it replaces.
    if (event->button() != Qt::LeftButton || !document_.dialog()) return mousePressEvent(event);
    if (tabOrdering_) {
        setTabPosition(designPoint(*event), TabOrdering::Click::StartOver);
    } else {
        EditSelected();
        document_.modified = true;
    }
    refresh();
}

}  // namespace kx::dialog_editor
