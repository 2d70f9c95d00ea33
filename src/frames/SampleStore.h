#pragma once

#include <cstddef>
#include <cstdint>

#include "frames/ZeroedBlock.h"

namespace stereoaim {

// The samples of one side's frame, in a fixed 2048 x 1536 x 3 block that is
// allocated once and never resized.  Element [x][y][c] lives at
// (x * Height + y) * Channels + c, so one frame column is contiguous.
// x counts columns from 0 at the left, y rows from 0 at the bottom, and
// c is the byte order of a pixel in a bitmap file: 0 blue, 1 green, 2 red.
// A sample is a byte value 0..255, -1 where the frame file ended early, or
// 0 where nothing was ever loaded.
class SampleStore {
public:
    static constexpr std::int32_t Width = 2048;
    static constexpr std::int32_t Height = 1536;
    static constexpr std::int32_t Channels = 3;
    static constexpr std::size_t Count = static_cast<std::size_t>(Width) * Height * Channels;
    static constexpr std::size_t Bytes = Count * sizeof(std::int32_t);

    // Zero-filled, and made real at once (ZeroedBlock.h), or by MakeReal()
    // later, so that the first load writes into memory that is already
    // there.  Every column, and every run of 16 rows in it, starts on a
    // cache line.
    explicit SampleStore(ZeroedBlock::Pages pages = ZeroedBlock::Pages::Now);

    void MakeReal() const { block_.MakeReal(); }

    SampleStore(const SampleStore &) = delete;
    SampleStore &operator=(const SampleStore &) = delete;

    static constexpr std::size_t Index(std::int32_t x, std::int32_t y, std::int32_t c) noexcept
    {
        return (static_cast<std::size_t>(x) * Height + static_cast<std::size_t>(y)) * Channels +
               static_cast<std::size_t>(c);
    }

    // Unchecked: the caller keeps 0 <= x < Width, 0 <= y < Height, 0 <= c < 3.
    std::int32_t At(std::int32_t x, std::int32_t y, std::int32_t c) const noexcept
    {
        return samples_[Index(x, y, c)];
    }
    std::int32_t *Column(std::int32_t x) noexcept { return samples_ + Index(x, 0, 0); }
    const std::int32_t *Column(std::int32_t x) const noexcept { return samples_ + Index(x, 0, 0); }
    std::int32_t *Data() noexcept { return samples_; }
    const std::int32_t *Data() const noexcept { return samples_; }

private:
    ZeroedBlock block_;
    std::int32_t *samples_;
};

} // namespace stereoaim
