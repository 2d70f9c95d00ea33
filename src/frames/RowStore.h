#pragma once

// Storing rows of pixels into a side's sample store, and drawing the frame's
// picture from the same values in the same pass.

#include <cstddef>
#include <cstdint>

#include "frames/FrameResult.h"
#include "frames/SampleStore.h"

namespace stereoaim {

// Rows of pixels, blue, green, red, as a file or a decoder holds them: 3
// bytes each, or 4 with a byte that is not used, as the picture's own
// pixels are on a little-endian machine.  Row r of the frame (0 at the
// bottom) starts at data + r * stride, or, when topDown, at data + (height
// - 1 - r) * stride.  Only `available` bytes of data exist: a sample whose
// byte lies beyond them becomes -1.
struct PixelRows {
    const std::uint8_t *data = nullptr;
    std::size_t available = 0;
    std::size_t stride = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool topDown = false;
    std::size_t pixelBytes = 3; // 3 or 4
};

// Writes the region x < width, y < height of `store` from `rows`, which the
// caller keeps within the store's shape, and nothing else.  With a
// `picture`, also draws the frame's picture there: one pixel per sample
// triple, MissingPixel where a sample is -1.  Rows of 4-byte pixels are a
// picture already: with them no picture is drawn.
void StoreRows(const PixelRows &rows, SampleStore &store, FramePixels *picture);

// Draws the frame's picture from rows of 3-byte pixels alone, as StoreRows
// would, without storing a sample: for a caller that shows the picture
// first and stores the samples after.
void DrawRows(const PixelRows &rows, FramePixels &picture);

} // namespace stereoaim
