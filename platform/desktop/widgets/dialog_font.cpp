#include "platform/desktop/widgets/dialog_font.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "platform/desktop/shell/qt_text.h"
#include "platform/text/code_page.h"

namespace kx::platform {

QFont DialogFont(std::string_view face, int pointSize) {
    QFont font;
    font.setFamily(EqualsIgnoringCase(face, "Helv") ? QStringLiteral("Liberation Sans") : ToQString(face));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    font.setWeight(QFont::Bold);
    return font;
}

BaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics{font};
    const int alphabets =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int width = QFontInfo{font}.fixedPitch() ? metrics.averageCharWidth() : (alphabets / 26 + 1) / 2;
    // Lines of text are set whole pixels apart, rounded up.
    const QFontMetricsF exact{font};
    const auto height = static_cast<int>(std::ceil(std::max(exact.height(), exact.lineSpacing())));
    return {std::max(width, 1), std::max(height, 1)};
}

}  // namespace kx::platform
