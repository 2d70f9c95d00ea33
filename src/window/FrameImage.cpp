#include "FrameImage.h"

#include <cstdint>

namespace stereoaim {

static_assert(sizeof(QRgb) == sizeof(std::uint32_t) && PicturePixel(1, 2, 3) == qRgb(1, 2, 3),
              "a frame's picture pixel is a QRgb");

QImage FrameImage(FramePixels &&picture)
{
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0)
        return {};
    std::uint32_t *pixels = picture.pixels.release();
    return QImage(
        reinterpret_cast<uchar *>(pixels), picture.width, picture.height,
        static_cast<qsizetype>(picture.width) * static_cast<qsizetype>(sizeof(std::uint32_t)),
        QImage::Format_RGB32,
        [](void *owned) { FramePixels::Free{}(static_cast<std::uint32_t *>(owned)); }, pixels);
}

} // namespace stereoaim
