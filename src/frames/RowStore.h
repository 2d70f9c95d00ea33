#pragma once

// Storing rows of pixels into a side's sample store, and drawing the frame's
// picture from the same values in the same pass.

#include <cstddef>
#include <cstdint>

#include "frames/FrameResult.h"
#include "frames/SampleStore.h"

namespace stereoaim {

// Rows of 3-byte pixels, blue, green, red, as a file or a decoder holds them.
// Row r of the frame (0 at the bottom) starts at data + r * stride, or, when
// topDown, at data + (height - 1 - r) * stride.  Only `available` bytes of
// data exist: a sample whose byte lies beyond them becomes -1.
struct PixelRows {
    const std::uint8_t *data = nullptr;
    std::size_t available = 0;
    std::size_t stride = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool topDown = false;
};

// Writes the region x < width, y < height of `store` from `rows`, which the
// caller keeps within the store's shape, and nothing else.  With a
// `picture`, also draws the frame's picture there: one pixel per sample
// triple, MissingPixel where a sample is -1.
void StoreRows(const PixelRows &rows, SampleStore &store, FramePixels *picture);

} // namespace stereoaim
