#include "editor/ui/text_painting.h"

#include <QFontDatabase>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "editor/model/characters.h"
#include "editor/ui/dialog_kit.h"

namespace kx::editor {
namespace {

/// A stored height is in pixels of a screen with 96 of them to the inch, and negative for that of the characters.
constexpr double kPixelsPerPoint = 96.0 / 72;
constexpr int kFixedPitch = 1;
constexpr int kVariablePitch = 2;

bool IsPlain(char c) {
    return c >= ' ' && c <= '~';
}

}  // namespace

QFont FontOf(const std::optional<FontDescription>& description) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (description) {
        const auto& fields = description->fields;
        const double points = std::round(std::abs(fields[FontDescription::Height] / kPixelsPerPoint));
        const int weight = fields[FontDescription::Weight];
        font.setFamilies({Shown(description->face)});
        if (points > 0) font.setPointSizeF(std::min(points, 500.0));
        if (weight > 0) font.setWeight(static_cast<QFont::Weight>(std::min<int>(weight, QFont::Black)));
        font.setItalic(fields[FontDescription::Italic]);
        font.setUnderline(fields[FontDescription::Underline]);
        font.setStrikeOut(fields[FontDescription::StrikeOut]);
    }
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

FontDescription DescriptionOf(const QFont& font) {
    FontDescription description{.face = Typed(font.family())};
    auto& fields = description.fields;
    fields[FontDescription::Height] = -qRound(font.pointSizeF() * kPixelsPerPoint);
    fields[FontDescription::Weight] = font.weight();
    fields[FontDescription::Italic] = font.italic();
    fields[FontDescription::Underline] = font.underline();
    fields[FontDescription::StrikeOut] = font.strikeOut();
    fields[FontDescription::PitchAndFamily] = QFontInfo{font}.fixedPitch() ? kFixedPitch : kVariablePitch;
    return description;
}

FontMeasures MeasureFont(const QFont& font, const QPaintDevice& device) {
    const QFontMetricsF metrics{font, &device};
    std::array<double, 256> widths;
    for (size_t code = 0; code < widths.size(); ++code) {
        widths[code] = metrics.horizontalAdvance(Shown(std::string(1, static_cast<char>(code))));
    }
    return {.lineHeight = std::max(static_cast<int>(std::ceil(std::max(metrics.height(), metrics.lineSpacing()))), 1),
            .averageWidth = std::max(widths['x'], 1.0),
            .widthOf = [metrics, widths](std::string_view character) {
                return character.size() == 1 ? widths[static_cast<uint8_t>(character[0])]
                                             : metrics.horizontalAdvance(Shown(character));
            }};
}

void DrawLine(QPainter& painter, const LeditLayout& layout, QPointF start, std::string_view line) {
    for (double offset = 0; !line.empty();) {
        // Plain characters go in runs. Any other may come from another font, and is placed by itself.
        const auto plainLength =
            static_cast<size_t>(std::find_if_not(line.begin(), line.end(), IsPlain) - line.begin());
        const std::string_view run =
            plainLength > 0 ? line.substr(0, plainLength) : CharacterAt(line, 0, layout.reading);
        if (run != "\t") painter.drawText(start + QPointF{offset, 0}, Shown(run));
        offset = plainLength > 0 ? offset + layout.offsetOf(run, LengthOf(run)) : layout.advance(offset, run);
        line.remove_prefix(run.size());
    }
}

}  // namespace kx::editor
