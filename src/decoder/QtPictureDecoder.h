#pragma once

// Decodes the picture files that the 24-bit rule does not read: JPEG with
// libjpeg, which reports damaged data (JpegDecoder.h), PNG with libpng
// (PngDecoder.h), and everything else (GIF, PNM, bitmaps of other depths,
// ...) with Qt's image readers.

#include "frames/PictureDecoder.h"

namespace stereoaim {

// A file through Qt's image readers, whatever its format, converted to
// 24-bit colour: alpha dropped as it stands, never blended.  The PNG decoder
// gives the samples that this gives a PNG.
DecodeStatus DecodeWithQtReader(std::span<const std::uint8_t> file, std::int32_t maxWidth,
                                std::int32_t maxHeight, DecodedPicture &picture);

class QtPictureDecoder final : public PictureDecoder {
public:
    DecodeStatus Decode(PictureFormat format, std::span<const std::uint8_t> file,
                        std::int32_t maxWidth, std::int32_t maxHeight,
                        DecodedPicture &picture) override;
};

} // namespace stereoaim
