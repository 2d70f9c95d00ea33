#include "FramePicture.h"

#include "geometry/Geometry.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace stereoaim {

namespace {

// Event positions are fractional at device pixel ratios above 1; the
// picture pixel under the pointer is the one whose square holds it.
std::int32_t PicturePixel(qreal position)
{
    const qreal floored = std::floor(position);
    if (!(floored > -2147483648.0))
        return INT32_MIN;
    if (!(floored < 2147483647.0))
        return INT32_MAX;
    return static_cast<std::int32_t>(floored);
}

int ClampIndex(std::int64_t index, int size)
{
    return static_cast<int>(std::clamp<std::int64_t>(index, 0, size - 1));
}

} // namespace

FramePicture::FramePicture(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void FramePicture::SetImage(const QImage &image)
{
    image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    update();
}

void FramePicture::SetMapping(float scale, std::int32_t frameHeight)
{
    if (scale == scale_ && frameHeight == frameHeight_)
        return;
    scale_ = scale;
    frameHeight_ = frameHeight;
    update();
}

QPoint FramePicture::ImagePixelAt(int x, int y) const
{
    if (image_.isNull())
        return {-1, -1};
    return {ClampIndex(ImageColumnAt(x, scale_), image_.width()),
            ClampIndex(ImageRowAt(y, scale_, frameHeight_), image_.height())};
}

void FramePicture::paintEvent(QPaintEvent *event)
{
    if (image_.isNull())
        return;
    const QRect exposed = event->rect() & rect();
    if (exposed.isEmpty())
        return;

    const auto width = static_cast<std::size_t>(exposed.width());
    const auto height = static_cast<std::size_t>(exposed.height());
    if (columns_.size() < width)
        columns_.resize(width);
    if (rows_.size() < height)
        rows_.resize(height);
    for (std::size_t i = 0; i < width; ++i)
        columns_[i] = ClampIndex(ImageColumnAt(exposed.left() + int(i), scale_), image_.width());
    for (std::size_t j = 0; j < height; ++j)
        rows_[j] = ClampIndex(ImageRowAt(exposed.top() + int(j), scale_, frameHeight_),
                              image_.height());

    if (tile_.width() < exposed.width() || tile_.height() < exposed.height())
        tile_ = QImage(std::max(tile_.width(), exposed.width()),
                       std::max(tile_.height(), exposed.height()), QImage::Format_RGB32);

    int previousRow = -1;
    for (std::size_t j = 0; j < height; ++j) {
        auto *target = reinterpret_cast<QRgb *>(tile_.scanLine(int(j)));
        if (rows_[j] == previousRow && j > 0) {
            // Neighbouring screen rows of one image row: copy the line.
            const auto *above = reinterpret_cast<const QRgb *>(tile_.constScanLine(int(j) - 1));
            std::copy(above, above + width, target);
            continue;
        }
        previousRow = rows_[j];
        const auto *source = reinterpret_cast<const QRgb *>(image_.constScanLine(rows_[j]));
        for (std::size_t i = 0; i < width; ++i)
            target[i] = source[columns_[i]];
    }

    QPainter painter(this);
    painter.drawImage(exposed.topLeft(), tile_, QRect(0, 0, exposed.width(), exposed.height()));
}

void FramePicture::mouseMoveEvent(QMouseEvent *event)
{
    emit MouseMoved(PicturePixel(event->position().x()), PicturePixel(event->position().y()));
}

void FramePicture::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        leftPressed_ = true;
}

void FramePicture::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pixel(PicturePixel(event->position().x()), PicturePixel(event->position().y()));
    const bool click = leftPressed_ && rect().contains(pixel);
    leftPressed_ = false;
    if (click)
        emit Clicked();
}

} // namespace stereoaim
