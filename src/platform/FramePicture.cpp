#include "FramePicture.h"

#include "frames/Prefetch.h"
#include "geometry/Geometry.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace stereoaim {

namespace {

// Event positions are fractional at device pixel ratios above 1; the
// picture pixel under the pointer is the one whose square holds it.  Qt
// maps a position into a child widget through the window's ratio in
// floating point, so that one on a pixel's edge can arrive a few units in
// the last place short of it (319.99999999999989 for 320 at 150 %): within
// EdgeTolerance below an edge counts as on it.  Device pixels lie 1 / ratio
// picture pixels apart, far more than that.
constexpr qreal EdgeTolerance = 1.0 / 4096; // in picture pixels

std::int32_t PicturePixel(qreal position)
{
    const qreal floored = std::floor(position + EdgeTolerance);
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

// starts[k], for k from 1: the first of the picture pixels 0 .. extent - 1
// whose image index is k or more (extent when none is); starts[0] is 0.
// indexAt grows with the pixel and is clamped to 0 .. count - 1, so every
// pixel before starts[1] shows index 0 and every pixel from starts[count -
// 1] on shows the last.
template <class IndexAt>
void MapStarts(std::vector<int> &starts, int count, int extent, IndexAt indexAt)
{
    starts.assign(static_cast<std::size_t>(count), extent);
    if (count == 0)
        return;
    starts[0] = 0;
    int next = 1;
    for (int p = 0; p < extent && next < count; ++p) {
        const int index = indexAt(p);
        while (next < count && index >= next)
            starts[static_cast<std::size_t>(next++)] = p;
    }
}

// Asks memory for the lines of `row` that hold the pixels from column
// `first` to `last`, ahead of their gather.
void PrefetchColumns(const QRgb *row, int first, int last)
{
    constexpr int PixelsPerLine = 64 / sizeof(QRgb);
    for (int x = first; x <= last; x += PixelsPerLine)
        Prefetch(reinterpret_cast<std::uintptr_t>(row + x));
    Prefetch(reinterpret_cast<std::uintptr_t>(row + last));
}

// The image index of each of the picture pixels first .. first + length - 1.
void IndicesFrom(const std::vector<int> &starts, int first, std::size_t length,
                 std::vector<int> &indices)
{
    // The last index that starts at or before `first`.
    auto index = static_cast<std::size_t>(
        std::upper_bound(starts.begin() + 1, starts.end(), first) - starts.begin() - 1);
    for (std::size_t i = 0; i < length; ++i) {
        const int pixel = first + static_cast<int>(i);
        while (index + 1 < starts.size() && starts[index + 1] <= pixel)
            ++index;
        indices[i] = static_cast<int>(index);
    }
}

} // namespace

FramePicture::FramePicture(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void FramePicture::SetImage(const QImage &image)
{
    const QSize before = image_.size();
    image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    fresh_ = true;
    // The bands follow the image's size, not its pixels: another frame of
    // the same size keeps them.
    if (image_.size() != before)
        mappedSize_ = {};
    update();
}

void FramePicture::SetMapping(float scale, std::int32_t frameHeight)
{
    if (scale == scale_ && frameHeight == frameHeight_)
        return;
    scale_ = scale;
    frameHeight_ = frameHeight;
    mappedSize_ = {};
    update();
}

int FramePicture::ImageColumnAt(int x) const
{
    // Frame column X is image column X - 1.
    return ClampIndex(std::int64_t{ShownColumnAt(x, scale_)} - 1, image_.width());
}

int FramePicture::ImageRowAt(int y) const
{
    // Frame row Y, from the bottom, is image row height - Y from the top;
    // the frame is this side's, the height that counts rows the shared one.
    return ClampIndex(std::int64_t{image_.height()} - ShownRowAt(y, scale_, frameHeight_),
                      image_.height());
}

QPoint FramePicture::ImagePixelAt(int x, int y) const
{
    if (image_.isNull())
        return {-1, -1};
    return {ImageColumnAt(x), ImageRowAt(y)};
}

void FramePicture::MapBands()
{
    MapStarts(columnStarts_, image_.width(), width(), [this](int x) { return ImageColumnAt(x); });
    MapStarts(rowStarts_, image_.height(), height(), [this](int y) { return ImageRowAt(y); });
    mappedSize_ = size();
}

void FramePicture::paintEvent(QPaintEvent *event)
{
    if (image_.isNull())
        return;
    const QRect exposed = event->rect() & rect();
    if (exposed.isEmpty())
        return;
    if (mappedSize_ != size())
        MapBands();

    const auto width = static_cast<std::size_t>(exposed.width());
    const auto height = static_cast<std::size_t>(exposed.height());
    if (columns_.size() < width)
        columns_.resize(width);
    if (rows_.size() < height)
        rows_.resize(height);
    IndicesFrom(columnStarts_, exposed.left(), width, columns_);
    IndicesFrom(rowStarts_, exposed.top(), height, rows_);

    if (tile_.width() < exposed.width() || tile_.height() < exposed.height())
        tile_ = QImage(std::max(tile_.width(), exposed.width()),
                       std::max(tile_.height(), exposed.height()), QImage::Format_RGB32);

    // Rows a load has just written come from memory: each row's lines are
    // asked for while the row before is gathered.  Rows already shown are
    // in the caches, where asking would only cost time.
    const bool prefetch = fresh_;
    fresh_ = false;
    int previousRow = -1;
    for (std::size_t j = 0; j < height; ++j) {
        if (prefetch && j + 1 < height && rows_[j + 1] != rows_[j])
            PrefetchColumns(reinterpret_cast<const QRgb *>(image_.constScanLine(rows_[j + 1])),
                            columns_[0], columns_[width - 1]);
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
