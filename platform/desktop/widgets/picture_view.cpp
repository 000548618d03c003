#include "platform/desktop/widgets/picture_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

namespace kx::platform {

QImage ToImage(const Bitmap& bitmap) {
    const auto* bytes = reinterpret_cast<const uchar*>(bitmap.pixels.data());
    return QImage{bytes, bitmap.size.width, bitmap.size.height, QImage::Format_RGB32}.copy();
}

QImage ReadPictureFile(std::string_view writtenPath) {
    const std::optional<Bitmap> bitmap = ReadBitmapFile(ResolveHostPath(writtenPath));
    return bitmap ? ToImage(*bitmap) : QImage{};
}

QImage CopyClipboardBitmap() {
    return QGuiApplication::clipboard()->image();
}

void PictureView::setImage(QImage image) {
    image_ = std::move(image);
    update();
}

void PictureView::setPlaceholder(QString text, bool framed) {
    placeholder_ = std::move(text);
    placeholderIsFramed_ = framed;
    update();
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter painter{this};
    if (!image_.isNull()) {
        const Rect target = FitPictureRect({image_.width(), image_.height()}, {width(), height()});
        painter.drawImage(QRect{target.x, target.y, target.width, target.height}, image_);
        return;
    }
    if (placeholderIsFramed_) painter.drawRect(QRectF{rect()}.adjusted(0.5, 0.5, -0.5, -0.5));
    // A text that is too large keeps its beginning in view.
    const QSize text = fontMetrics().size(Qt::TextSingleLine, placeholder_);
    painter.drawText(rect().united(QRect{QPoint{}, text}), Qt::AlignCenter, placeholder_);
}

}  // namespace kx::platform
