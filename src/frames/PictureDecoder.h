#pragma once

// The hook through which the frame reader hands a picture file that the
// 24-bit rule does not describe (PNG, JPEG, a palette or 32-bit bitmap, ...)
// to a decoder of the platform, so that this library needs none.

#include <cstdint>
#include <span>
#include <vector>

#include "frames/ByteBuffer.h"
#include "frames/FrameResult.h"
#include "frames/SampleStore.h"
#include "frames/ZeroedBlock.h"

namespace stereoaim {

// Decoded rows, in memory that a caller may keep from decode to decode.
using DecodedRows = std::vector<std::uint8_t, LargeBlockAllocator<std::uint8_t>>;

// Room that a decoder keeps from decode to decode for the steps between a
// file and its rows: the PNG decoder joins the image data of a file in
// `joined` where it lies in several chunks, and inflates its rows into
// `inflated`.  Each grows where a decode needs more; Prepare() makes both
// real at the sizes the largest frame of a store needs.
struct DecoderRoom {
    ByteBuffer joined;
    ByteBuffer inflated;

    // What the room holds matters only within a decode: a copy of a
    // picture has a room of its own, and one copied into keeps its own.
    DecoderRoom() = default;
    DecoderRoom(const DecoderRoom & /*other*/) noexcept {}
    DecoderRoom &operator=(const DecoderRoom & /*other*/) noexcept { return *this; }
    DecoderRoom(DecoderRoom &&) noexcept = default;
    DecoderRoom &operator=(DecoderRoom &&) noexcept = default;
    ~DecoderRoom() = default;

    // Bytes after inflated rows that a decoder may read and not use: its
    // loads take 8 bytes at once.
    static constexpr std::size_t Overrun = 8;
    // The inflated rows of the largest frame, in bytes: 4 samples a pixel,
    // a filter byte a row, and the overrun.  The image data of that frame
    // takes no more, but where it is stored uncompressed (5 bytes more for
    // each 65,535).
    static constexpr std::size_t Largest =
        static_cast<std::size_t>(SampleStore::Height) *
            (1 + std::size_t{4} * static_cast<std::size_t>(SampleStore::Width)) +
        Overrun;

    void Prepare()
    {
        joined.Prepare(Largest);
        inflated.Prepare(Largest);
    }
};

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
    DecoderRoom room{};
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
