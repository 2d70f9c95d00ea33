#pragma once

// The 24-bit rule: the width and height are the signed little-endian 32-bit
// values at bytes 18 and 22, and the pixel data follows from byte 54 (or
// from the pixel-data offset that a "BM" file header records, when that
// lies above 54 and inside the file), rows from the bottom of the picture
// up, each pixel blue, green, red, each row padded to a multiple of 4
// bytes.  A byte that lies beyond the end of the file reads as -1, in the
// header as in the pixel data.

#include <cstdint>

#include "frames/BitmapHeader.h"
#include "frames/ByteSource.h"
#include "frames/FileHead.h"
#include "frames/FrameResult.h"
#include "frames/SampleStore.h"

namespace stereoaim {

// Why the rule does not read the pixels of a "BM" file: too small an
// information header to hold the depth and compression (the 12-byte OS/2
// core header, say), another depth, or compression; None when it does.  Of
// a header only the fields that the file holds in full are judged: one cut
// before them is read by the rule, which then finds a negative size or -1
// samples.
FaultDetail NotTrueColour(const BitmapHeader &header) noexcept;

// What is known of a file before the rule reads it, found once.
struct RuleFile {
    PictureFormat format = PictureFormat::Unknown;
    // For a "BM" file: NotTrueColour of its header, and the pixel-data offset
    // its file header records (0 when it holds none).
    FaultDetail notTrueColour = FaultDetail::None;
    std::uint32_t recordedOffset = 0;
};

struct LoadMemory;

// Reads the rest of a file whose first bytes are `head` by the rule, its
// pixel data into memory.file, and delivers it (LoadMemory.h).  The limits are inclusive and within the
// store's shape.  All or nothing: the store is written only when the result
// says None.
FrameResult ReadByRule(ByteSource &source, const FileHead &head, const RuleFile &file,
                       std::int32_t maxWidth, std::int32_t maxHeight, SampleStore &store,
                       FramePixels *picture, LoadMemory &memory);

} // namespace stereoaim
