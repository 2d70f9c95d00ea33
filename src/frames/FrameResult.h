#pragma once

// What a frame load tells its caller: whether the frame was loaded, and if
// not, which check refused it; and the picture a load draws beside the
// samples.

#include <cstddef>
#include <cstdint>

#include "frames/SampleStore.h"

namespace stereoaim {

// Why a frame was not loaded; the first fault found, in the order the header
// is read.
enum class FrameFault {
    None,
    TooWide,           // width above the limit: refused silently
    TooHigh,           // height above the limit: refused silently
    NonPositiveWidth,  // width 0 or less (a file cut inside its header, say)
    NonPositiveHeight, // height 0 or less (a top-down bitmap, or a cut header)
    OtherFormat,       // the signature of another picture format (see PictureFormat)
    UnsupportedBitmap, // a "BM" file whose pixels are not 24-bit uncompressed
    OpenError,         // the file could not be opened (error holds errno)
    ReadError,         // a read failed before the data ended (error holds errno)
    // Only for files that go to a decoder:
    CutOff,       // the file ends before the data its header promises
    Malformed,    // the header contradicts itself or pixels would be undefined
    Undecodable,  // the decoder knows no such picture or failed on it
    Damaged,      // the decoder found damaged data where pixels should be
    FileTooLarge, // more bytes than any picture within the limits needs
};

// Which check refused a file, where a fault has more than one cause.
enum class FaultDetail {
    None,
    // UnsupportedBitmap
    HeaderWithoutDepth, // an information header too small to give depth and compression
    BitsPerPixel,       // a depth other than 1, 4, 8, 16, 24 or 32 (24 alone without a decoder)
    Compression,        // compression that no decoder here reads (24-bit: any at all)
    // CutOff
    DataShort,      // fewer bytes than the header promises
    FileSizeShort,  // fewer bytes than the file header's size field
    PngEndMissing,  // a PNG without its IEND chunk
    JpegEndMissing, // a JPEG without its end marker
    GifEndMissing,  // a GIF without its trailer
    // Malformed
    UnknownHeaderSize,     // an information header of no known version
    PlanesNotOne,          // a plane count other than 1
    TopDownRuns,           // run-length data stored top-down
    AbsurdDensity,         // a negative or absurd pixel density
    BadColourMasks,        // colour masks that are empty, broken or overlap
    PixelsInsideHeader,    // the pixel-data offset points into the headers
    PaletteTooLarge,       // more colours than the depth can name
    PaletteOverlapsPixels, // the palette runs into the pixel data
    NoPalette,             // a palette depth without any colour
    IndexBeyondPalette,    // a pixel names a colour the palette lacks
    RunsSkipPixels,        // run-length data that leaves pixels unset
    RunsOverrun,           // run-length data that runs outside the picture
    JpegStructure,         // JPEG segments that do not follow each other
    GifStructure,          // GIF blocks of no known kind
};

// Picture formats that a file's first bytes can name.
enum class PictureFormat { Unknown, Bmp, Png, Jpeg, Gif, Tiff, Pnm, Webp };

struct FrameResult {
    FrameFault fault = FrameFault::None;
    // The cause within the fault, where it has several; else None.
    FaultDetail detail = FaultDetail::None;
    // The sizes as the header gives them, as far as the checks got: both are
    // valid when fault is None; width alone after a fault about the height.
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Loaded, but the file ended inside the pixel data: every sample from
    // there on holds -1.
    bool cutOff = false;
    // What the first bytes say the file is; names the format of OtherFormat
    // and of Damaged.
    PictureFormat format = PictureFormat::Unknown;
    // errno of OpenError and ReadError.
    int error = 0;

    bool Loaded() const noexcept { return fault == FrameFault::None; }
};

// The colour of a pixel as the picture of a frame holds it: 0xFFRRGGBB in
// one 32-bit word, the byte order of the word being the machine's.
constexpr std::uint32_t PicturePixel(std::uint32_t red, std::uint32_t green,
                                     std::uint32_t blue) noexcept
{
    return 0xFF000000U | (red << 16) | (green << 8) | blue;
}

// The colour of a pixel that has a sample past the end of its file.
inline constexpr std::uint32_t MissingPixel = PicturePixel(255, 0, 255);

// Where a load draws the picture of its frame, from the very samples it
// stores or as the samples' source, in memory that the caller keeps from
// load to load: room for the picture of the largest frame a store holds,
// Capacity pixels, starting on a cache line.  A load that succeeds fills
// `height` rows of `width` pixels there, the top row first, no padding, and
// sets the two sizes.  A refusal leaves the sizes alone, but a decoder that
// draws straight into the room may have begun to: a caller that shows a
// picture gives a load other room than the shown picture's.
struct FramePixels {
    static constexpr std::size_t Capacity =
        static_cast<std::size_t>(SampleStore::Width) * SampleStore::Height;

    std::uint32_t *pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

} // namespace stereoaim
