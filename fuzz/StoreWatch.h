#pragma once

// What both fuzz targets ask of every load, whatever the bytes: sizes within
// the limits, samples that stand for bytes, a picture that shows exactly
// the samples, nothing written outside the frame, and a refusal that
// leaves the store as it was.
//
// The store is kept in one known state between inputs, every sample
// Untouched, so that what a load leaves is compared with that state without
// a copy of 36 MiB: a refusal must leave the watched region all Untouched,
// and after a load the frame's region is put back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "frames/FrameReader.h"
#include "frames/SampleStore.h"
#include "frames/ZeroedBlock.h"

// Loops over millions of samples, without the sanitizers' checks and
// libFuzzer's counters on each one.
#if defined(__clang__)
#define STEREOAIM_PLAIN_LOOP __attribute__((no_sanitize("address", "undefined", "coverage")))
#else
#define STEREOAIM_PLAIN_LOOP __attribute__((no_sanitize("address", "undefined")))
#endif

namespace stereoaim::fuzzing {

// A value no load ever stores.
inline constexpr std::int32_t Untouched = -77;

// Most inputs are judged under small limits, which keep each load cheap and
// reach the limit checks with small files; one in FullLimitsEvery under the
// window's own, where the whole store is watched.  Which one is a hash of
// the input, so that a finding replays the same way.
inline constexpr std::uint32_t FullLimitsEvery = 16;
inline constexpr std::int32_t SmallWidth = 64;
inline constexpr std::int32_t SmallHeight = 48;

struct Limits {
    std::int32_t width;
    std::int32_t height;

    bool Full() const noexcept { return width == SampleStore::Width; }
};

inline Limits LimitsFor(std::span<const std::uint8_t> input) noexcept
{
    std::uint32_t hash = 2166136261U; // FNV-1a
    for (const std::uint8_t byte : input)
        hash = (hash ^ byte) * 16777619U;
    if (hash % FullLimitsEvery == 0)
        return {SampleStore::Width, SampleStore::Height};
    return {SmallWidth, SmallHeight};
}

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

class StoreWatch {
public:
    StoreWatch()
        : store_(std::make_unique<SampleStore>()),
          picture_(std::make_unique<ZeroedBlock>(FramePixels::Capacity * sizeof(std::uint32_t)))
    {
        Fill(SampleStore::Width, SampleStore::Height);
    }

    SampleStore &Store() noexcept { return *store_; }
    // Where a load draws its picture, its sizes not yet set.
    FramePixels Picture() noexcept { return {static_cast<std::uint32_t *>(picture_->Data())}; }

    // Runs the checks on what a load under `limits` left, then puts the
    // store back into its known state.
    void Check(const FrameResult &result, const FramePixels &picture, Limits limits)
    {
        // The region that the checks watch: the whole store under the full
        // limits, else the limits and one column and row beyond them.
        const std::int32_t watchedWidth = limits.Full() ? SampleStore::Width : limits.width + 1;
        const std::int32_t watchedHeight = limits.Full() ? SampleStore::Height : limits.height + 1;
        Require(!FaultText(result).empty() || result.Loaded());
        if (!result.Loaded()) {
            Require(AllUntouched(0, watchedWidth, 0, watchedHeight));
            Require(picture.width == 0 && picture.height == 0);
            return;
        }
        const std::int32_t width = result.width, height = result.height;
        Require(width >= 1 && width <= limits.width);
        Require(height >= 1 && height <= limits.height);
        Require(picture.width == width && picture.height == height);
        Require(FrameShowsItsSamples(result, picture));
        Require(AllUntouched(width, watchedWidth, 0, watchedHeight));
        Require(AllUntouched(0, width, height, watchedHeight));
        Fill(width, height);
    }

private:
    // Every sample stands for a byte (-1 only past the end of a file read by
    // the rule), and the picture pixel above it shows it.
    STEREOAIM_PLAIN_LOOP bool FrameShowsItsSamples(const FrameResult &result,
                                                   const FramePixels &picture) const
    {
        for (std::int32_t x = 0; x < result.width; ++x) {
            const std::int32_t *sample = store_->Column(x);
            for (std::int32_t y = 0; y < result.height; ++y, sample += 3) {
                const std::int32_t blue = sample[0], green = sample[1], red = sample[2];
                bool missing = false;
                for (const std::int32_t s : {blue, green, red}) {
                    if (s < -1 || s > 255 || (s == -1 && !result.cutOff))
                        return false;
                    missing = missing || s == -1;
                }
                const std::uint32_t shown = missing
                                                ? MissingPixel
                                                : PicturePixel(static_cast<std::uint32_t>(red),
                                                               static_cast<std::uint32_t>(green),
                                                               static_cast<std::uint32_t>(blue));
                const std::size_t at = static_cast<std::size_t>(result.height - 1 - y) *
                                           static_cast<std::size_t>(result.width) +
                                       static_cast<std::size_t>(x);
                if (picture.pixels[at] != shown)
                    return false;
            }
        }
        return true;
    }

    STEREOAIM_PLAIN_LOOP bool AllUntouched(std::int32_t x0, std::int32_t x1, std::int32_t y0,
                                           std::int32_t y1) const
    {
        bool untouched = true;
        for (std::int32_t x = x0; x < x1; ++x) {
            const std::int32_t *column = store_->Column(x);
            for (std::size_t i = static_cast<std::size_t>(y0) * 3;
                 i < static_cast<std::size_t>(y1) * 3; ++i)
                untouched &= column[i] == Untouched;
        }
        return untouched;
    }

    STEREOAIM_PLAIN_LOOP void Fill(std::int32_t width, std::int32_t height)
    {
        for (std::int32_t x = 0; x < width; ++x) {
            std::int32_t *column = store_->Column(x);
            for (std::size_t i = 0; i < static_cast<std::size_t>(height) * 3; ++i)
                column[i] = Untouched;
        }
    }

    std::unique_ptr<SampleStore> store_;
    std::unique_ptr<ZeroedBlock> picture_;
};

// The one watch of a fuzz program, made at its first input.
inline StoreWatch &Watch()
{
    static StoreWatch watch;
    return watch;
}

} // namespace stereoaim::fuzzing
