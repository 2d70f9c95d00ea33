#pragma once

// Coordinate, centring and zoom arithmetic of the frame panes.  Plain
// functions of numbers: every real expression is evaluated in the extended
// type below (64-bit significand, round to nearest even on each operation),
// a scale is widened exactly from float, every real-to-integer conversion
// truncates toward zero and saturates at the int32 range instead of
// overflowing.

#include <cstdint>

#include <boost/multiprecision/cpp_bin_float.hpp>

namespace stereoaim {

// The x87 extended format in software: 64-bit significand, 15-bit exponent,
// IEEE rounding on every operation.  The same bits on every processor and
// compiler, whatever floating types its hardware has.
using Extended = boost::multiprecision::cpp_bin_float_double_extended;

// Every function here is noexcept though the type's operations are not
// declared so: they throw on converting a NaN to an integer, which
// TruncToInt32 rules out, and where their integer internals are handed a
// zero significand (to divide by, or to find the top bit of), which the
// type's own special cases for zero never let happen.
// NOLINTBEGIN(bugprone-exception-escape)

// trunc toward zero into int32; values beyond the range saturate, NaN gives 0.
std::int32_t TruncToInt32(const Extended &value) noexcept;

// Frame column X (1 at the left) that the cursor readout names for picture
// column x at scale s: the column under the pixel's left edge.
std::int32_t PixelXAt(std::int32_t x, float s) noexcept;
// Frame row Y (1 at the bottom) that the readout names for picture row y
// (0 at the top) at scale s; a quotient within 0.001 below a whole number
// counts as that number.
std::int32_t PixelYAt(std::int32_t y, float s, std::int32_t frameHeight) noexcept;

// What the picture draws: the frame column and row whose area holds the
// centre of picture pixel (x, y) when frame column X covers the picture
// columns from (X - 1) s up to X s and frame row Y the picture rows from
// (frameHeight - Y) s up to (frameHeight - Y + 1) s.  Column
// floor((x + 0.5) / s) + 1, row frameHeight - floor((y + 0.5) / s): X from 1
// at the left, Y from 1 at the bottom.  Not clamped to the frame.
std::int32_t ShownColumnAt(std::int32_t x, float s) noexcept;
std::int32_t ShownRowAt(std::int32_t y, float s, std::int32_t frameHeight) noexcept;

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

// NOLINTEND(bugprone-exception-escape)

} // namespace stereoaim
