#pragma once

// Decodes the picture files that the 24-bit rule does not read: JPEG with
// libjpeg, which reports damaged data (JpegDecoder.h), and everything else
// (PNG, GIF, PNM, bitmaps of other depths, ...) with Qt's image readers.

#include "frames/PictureDecoder.h"

namespace stereoaim {

class QtPictureDecoder final : public PictureDecoder {
public:
    DecodeStatus Decode(PictureFormat format, std::span<const std::uint8_t> file,
                        std::int32_t maxWidth, std::int32_t maxHeight,
                        DecodedPicture &picture) override;
};

} // namespace stereoaim
