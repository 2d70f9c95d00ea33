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

// Where versions of libpng differ on a file that one of them decodes to its
// end, the stricter verdict, so that the file loads the same with each: for
// a file that libpng has read from its signature to `end`, just past IEND,
// whether every chunk's reserved bit is clear (libpng 1.6.48 stops at one
// that is set, 1.6.39 takes it as unknown) and IEND's CRC holds (1.6.39
// stops where it fails, 1.6.48 only warns, once every pixel is read).
bool TakenByEveryLibpng(std::span<const std::uint8_t> file, std::size_t end);

} // namespace stereoaim
