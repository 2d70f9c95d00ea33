#pragma once

// Coordinate, centring and zoom arithmetic of the frame panes.  Plain
// functions of numbers: every real expression is evaluated in extended
// precision (long double, 64-bit significand), a scale is widened exactly
// from float, every real-to-integer conversion truncates toward zero and
// saturates at the int32 range instead of overflowing.

#include <cstdint>
#include <limits>

namespace stereoaim {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the pane arithmetic needs an extended type with a 64-bit significand");

// trunc toward zero into int32; values beyond the range saturate, NaN gives 0.
std::int32_t TruncToInt32(long double value) noexcept;

// Frame column X (1 at the left) under picture column x at scale s.
std::int32_t PixelXAt(std::int32_t x, float s) noexcept;
// Frame row Y (1 at the bottom) under picture row y (0 at the top) at scale s.
std::int32_t PixelYAt(std::int32_t y, float s, std::int32_t frameHeight) noexcept;

// Scroll positions to request so the aimed pixel comes near (240, 180) of the
// visible area; in content pixels.
std::int32_t HorzScrollTarget(std::int32_t aimX, float s, std::int32_t frameWidth,
                              std::int32_t pictureWidth) noexcept;
std::int32_t VertScrollTarget(std::int32_t aimY, float s, std::int32_t frameHeight,
                              std::int32_t pictureHeight) noexcept;

// Top-left corner of the 17 x 17 marker, in visible coordinates (content
// minus scroll position), that puts its centre pixel on the aimed pixel.
std::int32_t MarkerLeft(std::int32_t aimX, float s, std::int32_t horzPosition) noexcept;
std::int32_t MarkerTop(std::int32_t aimY, float s, std::int32_t frameHeight,
                       std::int32_t vertPosition) noexcept;

// One press of a zoom button.  The product is formed in extended precision
// and rounded once to float.
float ZoomInScale(float s) noexcept;
float ZoomOutScale(float s) noexcept;

// The scale at which a frame of the given width shows 640 pixels wide:
// 640.001 / frameWidth rounded to float.  frameWidth must be positive.
float LoadScale(std::int32_t frameWidth) noexcept;

// trunc(extent * s): the picture size of a frame extent at scale s.
std::int32_t ScaledExtent(std::int32_t extent, float s) noexcept;

// Where a picture pixel shows the frame: image column (0 at the left) and
// image row counted from the top, for a picture at scale s of a frame
// frameHeight rows high.  Not clamped.
inline std::int64_t ImageColumnAt(std::int32_t x, float s) noexcept
{
    return static_cast<std::int64_t>(PixelXAt(x, s)) - 1;
}
inline std::int64_t ImageRowAt(std::int32_t y, float s, std::int32_t frameHeight) noexcept
{
    return static_cast<std::int64_t>(frameHeight) - PixelYAt(y, s, frameHeight);
}

} // namespace stereoaim
