/*
 * Paints the parts of a design that have no widget of their own: dialog box, grid, selection and
 * tab numbers. The view calls these functions while it or one of its layers is being painted, and
 * they take places from the model and colours from the palette. Only DrawDialogBox restores the
 * painter; the others leave pen, brush or render hints changed for whatever is drawn next.
 */
#include "dialog_editor/ui/design_painting.h"

#include "platform/desktop/shell/qt_text.h"

namespace kx::dialog_editor {

namespace {

/// Where a line of one pixel runs just inside a rectangle.
QRectF Outline(const QRect& rect) {
    // A line centred on a pixel's edge would be smeared over two pixels by antialiasing. Moved in
    // by half a pixel, a rectangle from 0 and 10 wide runs from 0.5 to 9.5, along the centres of
    // pixels 0 and 9.
    return QRectF{rect}.adjusted(0.5, 0.5, -0.5, -0.5);
}

void DrawCaptionBar(QPainter& painter, const QPalette& palette, const QRect& bar, const QString& title) {
    constexpr qreal kCross = 3.5;
    const int button = bar.height();
    painter.setPen(QPen{palette.windowText(), 1.2});
    // Room for the cross is taken off both ends, which keeps the title centred on the whole bar:
    // one of 200 by 24 leaves 152 for the text.
    const QRect text = bar.adjusted(button, 0, -button, 0);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
    if (bar.width() < button) return;
    const QPointF centre{bar.right() - button / 2.0, QRectF{bar}.center().y()};
    painter.drawLine(centre + QPointF{-kCross, -kCross}, centre + QPointF{kCross, kCross});
    painter.drawLine(centre + QPointF{-kCross, kCross}, centre + QPointF{kCross, -kCross});
}

}  // namespace

void DrawDialogBox(QPainter& painter, const QPalette& palette, const CDlgBox& dialog) {
    constexpr qreal kCornerRadius = 4;
    const QRect window = ToQRect(dialog.windowRect());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette.dark().color());
    painter.setBrush(palette.window().color().darker(108));
    painter.drawRoundedRect(Outline(window), kCornerRadius, kCornerRadius);
    // The client area starts at y 0, so the window's top is negative and its negation is the
    // height above the client area: a top of -24 gives a bar 24 high.
    DrawCaptionBar(painter, palette, {window.x(), window.y(), window.width(), -window.y()},
                   platform::ToQString(dialog.caption.DisplayText()));
    painter.restore();
    // Painted last, over the darker fill, which so remains only around and above the client area.
    painter.fillRect(ToQRect(dialog.clientRect()), palette.window());
}

void DrawGrid(QPainter& painter, const QPalette& palette, const QRect& area, Size steps) {
    QPolygon dots;
    // Starting from the grid, not from the edge of the area, keeps the dots in place whichever
    // part is repainted. A step of 0 would never end the loop, hence at least 1.
    for (int y = OnGrid(area.top(), steps.height); y <= area.bottom(); y += std::max(steps.height, 1)) {
        for (int x = OnGrid(area.left(), steps.width); x <= area.right(); x += std::max(steps.width, 1)) {
            dots.append({x, y});
        }
    }
    painter.setPen(palette.windowText().color());
    painter.drawPoints(dots);
}

void DrawFrames(QPainter& painter, const QPalette& palette, const CSelectionTracker& tracker) {
    const QColor accent = palette.highlight().color();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const CSelectionTracker::Item& item : tracker.items()) {
        if (tracker.isDragging()) {
            painter.setPen(QPen{palette.windowText(), 1, Qt::DotLine});
            painter.drawRect(Outline(ToQRect(item.tracking)));
            continue;
        }
        // The frame less the object leaves a ring of up to four strips, so the hatching does not
        // cover the object itself.
        for (const QRect& strip : QRegion{ToQRect(item.frame())} - ToQRect(item.object->GetScreenRect())) {
            painter.fillRect(strip, QBrush{accent, Qt::Dense5Pattern});
        }
        const auto handles = HandlesOf(item.frame());
        for (size_t i = 0; i < handles.size(); ++i) {
            // Bit i of the mask belongs to handle i: a mask of 5 marks handles 0 and 2. The shift
            // binds tighter than the &.
            const bool isActive = tracker.activeHandles(item) >> i & 1;
            painter.setPen(isActive ? palette.windowText().color() : accent);
            painter.setBrush(isActive ? palette.windowText() : palette.base());
            painter.drawRect(Outline(ToQRect(handles[i].rect)));
        }
    }
}

void DrawTabNumbers(QPainter& painter, const QPalette& palette, const CControlList& objects) {
    const QFontMetrics font = painter.fontMetrics();
    painter.setPen(palette.highlightedText().color());
    // Object 0 is the dialog box, which has no tab number.
    for (int index = 1; index < objects.size(); ++index) {
        const QString number = QString::number(index);
        const QRect box{ToQRect(objects[index].windowRect()).topLeft(),
                        font.size(0, "00").expandedTo(font.size(0, number))};
        painter.fillRect(box, palette.highlight());
        painter.drawText(box, Qt::AlignCenter, number);
    }
}

}  // namespace kx::dialog_editor
