#pragma once

// The hook through which the frame reader hands a picture file that the
// 24-bit rule does not describe (PNG, JPEG, a palette or 32-bit bitmap, ...)
// to a decoder of the platform, so that this library needs none.

#include <cstdint>
#include <span>
#include <vector>

#include "frames/FrameResult.h"
#include "frames/ZeroedBlock.h"

namespace stereoaim {

// Decoded rows, in memory that a caller may keep from decode to decode.
using DecodedRows = std::vector<std::uint8_t, LargeBlockAllocator<std::uint8_t>>;

// A decoded picture as 8-bit samples: rows from the top row down, each row
// `width` pixels of blue, green, red, no padding; or, where the caller
// offers the room of a frame's picture and the decoder can, the picture
// itself, drawn there (FrameResult.h), from which the samples are then
// taken.
struct DecodedPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    DecodedRows bgr;
    // Offered by the caller: room for FramePixels::Capacity pixels of a
    // frame's picture, or null.  A decoder that draws its rows there says
    // so with `drawn`, and leaves `bgr` alone.
    std::uint32_t *picture = nullptr;
    bool drawn = false;
};

enum class DecodeStatus {
    Decoded,
    TooWide,    // the picture is wider than maxWidth; nothing decoded
    TooHigh,    // higher than maxHeight; nothing decoded
    Unreadable, // not a picture the decoder knows, or it failed on the data
    Damaged,    // the decoder found the data damaged (corrupt or cut short)
};

class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;

    // Decodes the whole file held in `file`, whose first bytes announce
    // `format` (the reader has told it already).  The size is to be judged from
    // the header, before the pixels are decoded.  On Decoded, `picture` holds
    // width * height * 3 samples that the decoder derived from the file
    // alone.  A decoder that cannot vouch for every pixel must not answer
    // Decoded: Damaged when it found the data damaged (its own warnings
    // included), Unreadable for any other failure.
    virtual DecodeStatus Decode(PictureFormat format, std::span<const std::uint8_t> file,
                                std::int32_t maxWidth, std::int32_t maxHeight,
                                DecodedPicture &picture) = 0;
};

} // namespace stereoaim
