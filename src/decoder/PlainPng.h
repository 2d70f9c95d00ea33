#pragma once

// The PNG files most photographs are saved as: 8 bits a sample, not
// interlaced, grey or colour, with or without alpha, and no palette or
// transparent colour to apply.  Their image data is inflated whole, by
// libdeflate in one call, and unfiltered here, several samples at once,
// into the same rows libpng's transforms give.  Anything else, and any file
// with anything amiss (a damaged chunk, too little or too much image data,
// a chunk libpng would stop at), is left to libpng, which then says what
// the file is.  The memory between the file and the rows is the picture's
// room (PictureDecoder.h), kept from decode to decode.

#include <cstdint>
#include <span>

#include "frames/PictureDecoder.h"

namespace stereoaim {

enum class PlainPng {
    Decoded,  // `picture` holds the file's samples
    NotPlain, // for libpng to decode; `picture`'s rows may have been written
};

// The whole file in `file`; a picture beyond the limits is not plain.
PlainPng DecodePlainPng(std::span<const std::uint8_t> file, std::int32_t maxWidth,
                        std::int32_t maxHeight, DecodedPicture &picture);

} // namespace stereoaim
