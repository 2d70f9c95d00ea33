#include "QtPictureDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <limits>

#include "JpegDecoder.h"
#include "PngDecoder.h"

namespace stereoaim {

DecodeStatus DecodeWithQtReader(std::span<const std::uint8_t> file, std::int32_t maxWidth,
                                std::int32_t maxHeight, DecodedPicture &picture)
{
    if (file.size() > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max()))
        return DecodeStatus::Unreadable;
    // No copy: the buffer reads the caller's bytes in place.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(file.data()),
                                                     static_cast<qsizetype>(file.size()));
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return DecodeStatus::Unreadable;

    // The format is told by the content, never by a file name; the pixels are
    // taken as stored, without the orientation a camera may have recorded.
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QSize announced = reader.size();
    if (announced.isValid()) {
        if (announced.width() > maxWidth)
            return DecodeStatus::TooWide;
        if (announced.height() > maxHeight)
            return DecodeStatus::TooHigh;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return DecodeStatus::Unreadable;
    if (image.width() > maxWidth)
        return DecodeStatus::TooWide;
    if (image.height() > maxHeight)
        return DecodeStatus::TooHigh;

    // Alpha is dropped as it stands, not blended with a background: the
    // samples are the colours the file stores.
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_ARGB32);
    image = image.convertToFormat(QImage::Format_RGB888);
    if (image.isNull())
        return DecodeStatus::Unreadable;

    const auto width = static_cast<std::size_t>(image.width());
    const auto height = static_cast<std::size_t>(image.height());
    picture.width = image.width();
    picture.height = image.height();
    picture.bgr.resize(width * height * 3);
    std::uint8_t *out = picture.bgr.data();
    for (std::size_t y = 0; y < height; ++y) {
        const uchar *row = image.constScanLine(static_cast<int>(y));
        for (std::size_t x = 0; x < width; ++x, out += 3, row += 3) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
        }
    }
    return DecodeStatus::Decoded;
}

DecodeStatus QtPictureDecoder::Decode(PictureFormat format, std::span<const std::uint8_t> file,
                                      std::int32_t maxWidth, std::int32_t maxHeight,
                                      DecodedPicture &picture)
{
    switch (format) {
    case PictureFormat::Jpeg:
        return DecodeJpeg(file, maxWidth, maxHeight, picture);
    case PictureFormat::Png:
        return DecodePng(file, maxWidth, maxHeight, picture);
    default:
        return DecodeWithQtReader(file, maxWidth, maxHeight, picture);
    }
}

} // namespace stereoaim
