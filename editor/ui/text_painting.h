// Fonts as the edit control and the printer use them: measured character by character, and drawn to those measures.
#pragma once

#include <QFont>
#include <QPointF>
#include <optional>

#include "editor/model/editor_settings.h"
#include "editor/model/ledit_layout.h"

class QPainter;
class QPaintDevice;

namespace kx::editor {

/// The desktop's fixed font for none. It has neither kerning nor ligatures, so that widths simply add up.
QFont FontOf(const std::optional<FontDescription>& description);
FontDescription DescriptionOf(const QFont& font);

FontMeasures MeasureFont(const QFont& font, const QPaintDevice& device);

/// Draws one line, with its tabs, from a point on its base line.
void DrawLine(QPainter& painter, const LeditLayout& layout, QPointF start, std::string_view line);

}  // namespace kx::editor
