#pragma once

// Decodes PNG files with libpng's own interface, straight into rows of
// blue, green, red: the samples are the colours the file stores (no gamma
// or colour-space conversion), alpha dropped as it stands, 16-bit samples
// rounded to 8 bits, each exactly as Qt's image reader and its conversion
// to 24-bit colour give them.

#include <cstdint>
#include <span>

#include "frames/PictureDecoder.h"

namespace stereoaim {

// The whole file in `file`; the limits are inclusive and judged from the
// header before any pixel is decoded.  Unreadable whenever libpng reports an
// error (a critical chunk's CRC, bad compressed data, too little image data,
// the file ending early); its warnings, and the errors it treats as benign
// by default, refuse nothing, as under Qt's reader.  `picture.bgr` keeps its
// capacity where the picture fits in it.
DecodeStatus DecodePng(std::span<const std::uint8_t> file, std::int32_t maxWidth,
                       std::int32_t maxHeight, DecodedPicture &picture);

// The same through libpng alone, the common files included: what the
// plain decoder is held to.
DecodeStatus DecodePngWithLibpng(std::span<const std::uint8_t> file, std::int32_t maxWidth,
                                 std::int32_t maxHeight, DecodedPicture &picture);

} // namespace stereoaim
