#pragma once

// Reading a frame file into a side's sample store.
//
// One decision per file.  A file that the 24-bit rule describes (one with no
// signature of another format, or a "BM" bitmap of 24 bits per pixel,
// uncompressed, stored bottom-up) is read by the rule.  Every other file goes,
// when a PictureDecoder is given, to that decoder after checks that it holds
// all the data its pixels are made of; without a decoder it is refused.
//
// The 24-bit rule: the width and height are the
// signed little-endian 32-bit values at bytes 18 and 22, and the pixel data
// follows from byte 54 (or from the pixel-data offset that a "BM" file header
// records, when that lies above 54 and inside the file), rows from the bottom
// of the picture up, each pixel blue, green, red, each row padded to a
// multiple of 4 bytes.  A byte that lies beyond the end of the file reads as
// -1, in the header as in the pixel data.
//
// A load is all or nothing: unless the result says None, the store is left
// exactly as it was.

#include <cstdint>
#include <string>

#include "frames/ByteSource.h"
#include "frames/SampleStore.h"

namespace stereoaim {

// Why a frame was not loaded; the first fault found, in the order the header
// is read.
enum class FrameFault {
    None,
    TooWide,            // width above the limit: refused silently
    TooHigh,            // height above the limit: refused silently
    NonPositiveWidth,   // width 0 or less (a file cut inside its header, say)
    NonPositiveHeight,  // height 0 or less (a top-down bitmap, or a cut header)
    OtherFormat,        // the signature of another picture format (see PictureFormat)
    UnsupportedBitmap,  // a "BM" file whose pixels are not 24-bit uncompressed
    OpenError,          // the file could not be opened (error holds errno)
    ReadError,          // a read failed before the data ended (error holds errno)
    // Only for files that go to a decoder:
    CutOff,             // the file ends before the data its header promises
    Malformed,          // the header contradicts itself or pixels would be undefined
    Undecodable,        // the decoder knows no such picture or failed on it
    FileTooLarge,       // more bytes than any picture within the limits needs
};

// Picture formats that a file's first bytes can name.
enum class PictureFormat { Unknown, Bmp, Png, Jpeg, Gif, Tiff, Pnm, Webp };

struct FrameResult {
    FrameFault fault = FrameFault::None;
    // The sizes as the header gives them, as far as the checks got: both are
    // valid when fault is None; width alone after a fault about the height.
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Loaded, but the file ended inside the pixel data: every sample from
    // there on holds -1.
    bool cutOff = false;
    // What the first bytes say the file is; names the format of OtherFormat.
    PictureFormat format = PictureFormat::Unknown;
    // errno of OpenError and ReadError.
    int error = 0;
    // What exactly is wrong, for CutOff and Malformed (Russian); else null.
    const char *detail = nullptr;

    bool Loaded() const noexcept { return fault == FrameFault::None; }
};

// True for the refusals that the user is not told about (oversized frames).
bool IsSilent(FrameFault fault) noexcept;

// A short reason in Russian (UTF-8) for people, such as "файл обрезан";
// the caller puts the file's name before it.  Empty for None.
std::string FaultText(const FrameResult &result);

// The format that the first bytes of a file announce (at least 12 bytes are
// needed to tell them all; fewer give Unknown for the longer signatures).
PictureFormat DetectFormat(const std::uint8_t *head, std::size_t size) noexcept;

class PictureDecoder;

// Files handed to a decoder are held in memory whole, up to this size.
inline constexpr std::size_t MaxDecodedFileBytes = std::size_t{256} << 20;

// Reads one frame from `source` into `store`.  maxWidth and maxHeight are the
// largest accepted sizes, inclusive; they are capped at the store's shape.
// On success only the region x < width, y < height of the store is written.
// `decoder` may be null: files that the rule does not describe are refused.
FrameResult ReadFrame(ByteSource &source, SampleStore &store, std::int32_t maxWidth,
                      std::int32_t maxHeight, PictureDecoder *decoder = nullptr);

// The same for the file at `path`, opened and closed within the call.
FrameResult ReadFrameFile(const std::string &path, SampleStore &store, std::int32_t maxWidth,
                          std::int32_t maxHeight, PictureDecoder *decoder = nullptr);

} // namespace stereoaim
