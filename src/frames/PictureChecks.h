#pragma once

// Checks of a picture file before it goes to a decoder, for the faults that
// decoders are known to let through: a file cut short, a bitmap that leaves
// pixels undefined (run-length data that skips pixels, colour numbers beyond
// the palette) or whose header contradicts itself.  A file that passes holds
// every byte that its pixels are made of.

#include <cstdint>
#include <span>

#include "frames/FrameResult.h"

namespace stereoaim {

struct PictureCheck {
    FrameFault fault = FrameFault::None;
    FaultDetail detail = FaultDetail::None;
};

// A "BM" file in full.  The limits are inclusive.
PictureCheck CheckBitmap(std::span<const std::uint8_t> file, std::int32_t maxWidth,
                         std::int32_t maxHeight);

// That a PNG, JPEG or GIF file runs to its end marker; other formats pass.
PictureCheck CheckComplete(PictureFormat format, std::span<const std::uint8_t> file);

} // namespace stereoaim
