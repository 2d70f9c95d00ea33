#pragma once

// Decodes JPEG files with libjpeg's own interface, under which every
// Huffman code is checked and any warning refuses the file.

#include <cstdint>
#include <span>

#include "frames/PictureDecoder.h"

namespace stereoaim {

// The whole file in `file`; the limits are inclusive.  Damaged when libjpeg
// warns about the data (corrupt codes, a premature end, bytes where a
// marker belongs), Unreadable when it cannot read the stream at all.
DecodeStatus DecodeJpeg(std::span<const std::uint8_t> file, std::int32_t maxWidth,
                        std::int32_t maxHeight, DecodedPicture &picture);

} // namespace stereoaim
