#pragma once

// One sample store shared by a test program (it is 36 MiB), and a way to
// tell which of its samples a read wrote: mark a corner first, then count
// what no longer holds the mark.  Beside it, the room a load draws its
// picture in.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "frames/FrameResult.h"
#include "frames/SampleStore.h"
#include "frames/ZeroedBlock.h"

namespace stereoaim::testing {

// A value no read ever stores.
constexpr std::int32_t Untouched = -77;

inline SampleStore &Store()
{
    static const auto store = std::make_unique<SampleStore>();
    return *store;
}

inline FramePixels PictureRoom()
{
    static const auto block =
        std::make_unique<ZeroedBlock>(FramePixels::Capacity * sizeof(std::uint32_t));
    return {static_cast<std::uint32_t *>(block->Data())};
}

// Marks the corner x < width, y < height of the store with Untouched.
inline void Mark(std::int32_t width, std::int32_t height)
{
    for (std::int32_t x = 0; x < width; ++x)
        std::fill_n(Store().Column(x), static_cast<std::size_t>(height) * 3, Untouched);
}

// The number of samples in the corner that are no longer Untouched.
inline std::size_t ChangedIn(std::int32_t width, std::int32_t height)
{
    std::size_t changed = 0;
    for (std::int32_t x = 0; x < width; ++x) {
        const std::int32_t *column = Store().Column(x);
        changed += static_cast<std::size_t>(
            std::count_if(column, column + static_cast<std::size_t>(height) * 3,
                          [](std::int32_t sample) { return sample != Untouched; }));
    }
    return changed;
}

} // namespace stereoaim::testing
