// Draws all of a design that is not a control. Each painter has its origin at the dialog box's client area.
#pragma once

#include <QPainter>

#include "dialog_editor/model/document.h"

namespace kx::dialog_editor {

inline QRect ToQRect(const Rect& rect) {
    return {rect.left, rect.top, rect.width(), rect.height()};
}

/// The dialog box's frame, caption bar and background.
void DrawDialogBox(QPainter& painter, const QPalette& palette, const CDlgBox& dialog);

/// The grid's dots that lie in `area`.
void DrawGrid(QPainter& painter, const QPalette& palette, const QRect& area, Size steps);

/// The frames and handles of the selection or, during a drag, the outlines of where it would go.
void DrawFrames(QPainter& painter, const QPalette& palette, const CSelectionTracker& tracker);

void DrawTabNumbers(QPainter& painter, const QPalette& palette, const CControlList& objects);

}  // namespace kx::dialog_editor
