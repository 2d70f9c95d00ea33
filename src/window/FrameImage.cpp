#include "FrameImage.h"

#include <algorithm>

namespace stereoaim {

QImage FrameImage(const SampleStore &store, std::int32_t width, std::int32_t height)
{
    width = std::clamp(width, 0, SampleStore::Width);
    height = std::clamp(height, 0, SampleStore::Height);
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;

    // The store is column-major and the image row-major: walk a band of
    // columns at a time so both sides stay in cache.
    constexpr std::int32_t Band = 16;
    for (std::int32_t first = 0; first < width; first += Band) {
        const std::int32_t last = std::min(first + Band, width);
        for (std::int32_t y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(height - 1 - y));
            for (std::int32_t x = first; x < last; ++x) {
                const std::int32_t *pixel = store.Column(x) + std::size_t(y) * SampleStore::Channels;
                const std::int32_t blue = pixel[0], green = pixel[1], red = pixel[2];
                line[x] = (blue | green | red) < 0 || blue > 255 || green > 255 || red > 255
                              ? MissingSampleColour
                              : qRgb(red, green, blue);
            }
        }
    }
    return image;
}

} // namespace stereoaim
