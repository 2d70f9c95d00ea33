#include "QtPictureDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <turbojpeg.h>

#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace stereoaim {

namespace {

// A TurboJPEG decompressor, destroyed with the object.
class JpegDecompressor {
public:
    JpegDecompressor() : handle_(tjInitDecompress())
    {
        if (handle_ == nullptr)
            throw std::bad_alloc();
    }
    ~JpegDecompressor() { tjDestroy(handle_); }
    JpegDecompressor(const JpegDecompressor &) = delete;
    JpegDecompressor &operator=(const JpegDecompressor &) = delete;

    tjhandle Handle() const noexcept { return handle_; }
    // What a failed call means: libjpeg's warnings (corrupt data, a
    // premature end, extraneous bytes) are damage; its errors mean a stream
    // that it cannot read at all.
    DecodeStatus Failure() const noexcept
    {
        return tjGetErrorCode(handle_) == TJERR_WARNING ? DecodeStatus::Damaged
                                                        : DecodeStatus::Unreadable;
    }

private:
    tjhandle handle_;
};

// Qt's JPEG reader lets libjpeg's warnings pass and returns the pixels that
// libjpeg made up for the damaged part; TurboJPEG is told to stop at the
// first warning instead.  The accurate inverse DCT and smooth chroma
// upsampling are what Qt's reader uses too.
DecodeStatus DecodeJpeg(std::span<const std::uint8_t> file, std::int32_t maxWidth,
                        std::int32_t maxHeight, DecodedPicture &picture)
{
    JpegDecompressor jpeg;
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(jpeg.Handle(), file.data(), file.size(), &width, &height, &subsampling,
                            &colourSpace) != 0)
        return jpeg.Failure();
    if (width > maxWidth)
        return DecodeStatus::TooWide;
    if (height > maxHeight)
        return DecodeStatus::TooHigh;
    if (width <= 0 || height <= 0)
        return DecodeStatus::Unreadable;

    constexpr int Flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS | TJFLAG_ACCURATEDCT;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (colourSpace != TJCS_CMYK && colourSpace != TJCS_YCCK) {
        picture.bgr.resize(pixels * 3);
        if (tjDecompress2(jpeg.Handle(), file.data(), file.size(), picture.bgr.data(), width, 0,
                          height, TJPF_BGR, Flags) != 0)
            return jpeg.Failure();
    } else {
        // Ink amounts, stored inverted as Adobe's programs write them; each
        // colour is its ink's complement scaled by black's, as Qt's reader
        // turns them into colours.
        std::vector<std::uint8_t> cmyk(pixels * 4);
        if (tjDecompress2(jpeg.Handle(), file.data(), file.size(), cmyk.data(), width, 0, height,
                          TJPF_CMYK, Flags) != 0)
            return jpeg.Failure();
        picture.bgr.resize(pixels * 3);
        const std::uint8_t *in = cmyk.data();
        std::uint8_t *out = picture.bgr.data();
        for (std::size_t i = 0; i < pixels; ++i, in += 4, out += 3) {
            const unsigned black = in[3];
            out[0] = static_cast<std::uint8_t>(black * in[2] / 255);
            out[1] = static_cast<std::uint8_t>(black * in[1] / 255);
            out[2] = static_cast<std::uint8_t>(black * in[0] / 255);
        }
    }
    picture.width = width;
    picture.height = height;
    return DecodeStatus::Decoded;
}

DecodeStatus DecodeWithQt(std::span<const std::uint8_t> file, std::int32_t maxWidth,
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

} // namespace

DecodeStatus QtPictureDecoder::Decode(PictureFormat format, std::span<const std::uint8_t> file,
                                      std::int32_t maxWidth, std::int32_t maxHeight,
                                      DecodedPicture &picture)
{
    if (format == PictureFormat::Jpeg)
        return DecodeJpeg(file, maxWidth, maxHeight, picture);
    return DecodeWithQt(file, maxWidth, maxHeight, picture);
}

} // namespace stereoaim
