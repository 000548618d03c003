// The widget of a picture control: its image as large as fits, or a note that there is none.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/desktop/bitmap.h"

namespace kx::platform {

QImage ToImage(const Bitmap& bitmap);

/// The picture in a .bmp file, named as a script would write it; a null image when there is none.
QImage ReadPictureFile(std::string_view writtenPath);

/// A copy of the picture on the clipboard; a null image when there is none.
QImage CopyClipboardBitmap();

class PictureView final : public QWidget {
public:
    using QWidget::QWidget;

    const QImage& image() const { return image_; }
    void setImage(QImage image);

    /// What is shown while the image is null.
    void setPlaceholder(QString text, bool framed);

private:
    void paintEvent(QPaintEvent*) override;

    QImage image_;
    QString placeholder_;
    bool placeholderIsFramed_ = false;
};

}  // namespace kx::platform
