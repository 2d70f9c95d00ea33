#pragma once

// The pane arithmetic written once more in the compiler's own long double,
// formula for formula as the geometry library evaluates it in its extended
// type.  Where long double is the x87 extended format (64-bit significand),
// the hardware rounds every operation just as the library must, so these are
// its reference: the differential test compares the two bit for bit, and the
// paint benchmark measures what the library's exactness costs against them.
// Elsewhere long double is double or quad and these are no reference at all.

#include <cmath>
#include <cstdint>
#include <limits>

namespace stereoaim::hardware {

// Whether long double here has the extended format's 64-bit significand.
constexpr bool IsExtended = std::numeric_limits<long double>::digits == 64;

using Real = long double;

inline std::int32_t TruncToInt32(Real value) noexcept
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0L)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483649.0L)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

inline Real Quotient(Real n, Real d) noexcept
{
    // IEEE's quotient for a zero divisor, without dividing by zero.
    if (d != 0)
        return n / d;
    if (n == 0 || std::isnan(n))
        return std::numeric_limits<Real>::quiet_NaN();
    const bool negative = std::signbit(n) != std::signbit(d);
    return negative ? -std::numeric_limits<Real>::infinity()
                    : std::numeric_limits<Real>::infinity();
}

inline std::int32_t SaturatingIncrement(std::int32_t a) noexcept
{
    return a == std::numeric_limits<std::int32_t>::max() ? a : a + 1;
}

inline std::int32_t PixelXAt(std::int32_t x, float s) noexcept
{
    return SaturatingIncrement(TruncToInt32(Quotient(x, s)));
}

inline std::int32_t PixelYAt(std::int32_t y, float s, std::int32_t frameHeight) noexcept
{
    const Real a = static_cast<Real>(frameHeight) + static_cast<Real>(0.999);
    return TruncToInt32(a - Quotient(y, s));
}

inline std::int32_t BandAtCentre(std::int32_t n, float s) noexcept
{
    return TruncToInt32(std::floor(Quotient(static_cast<Real>(n) + 0.5L, s)));
}

inline std::int32_t ShownColumnAt(std::int32_t x, float s) noexcept
{
    return SaturatingIncrement(BandAtCentre(x, s));
}

inline std::int32_t ShownRowAt(std::int32_t y, float s, std::int32_t frameHeight) noexcept
{
    const std::int64_t row = std::int64_t{frameHeight} - BandAtCentre(y, s);
    if (row > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (row < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(row);
}

inline std::int32_t HorzScrollTarget(std::int32_t aimX, float s, std::int32_t frameWidth,
                                     std::int32_t pictureWidth) noexcept
{
    const Real frameX = (static_cast<Real>(aimX) + 0.5L) + frameWidth / 2;
    return TruncToInt32(frameX * s - pictureWidth / 2 - 240);
}

inline std::int32_t VertScrollTarget(std::int32_t aimY, float s, std::int32_t frameHeight,
                                     std::int32_t pictureHeight) noexcept
{
    const Real frameY = ((static_cast<Real>(frameHeight) + 1.5L) - aimY) + frameHeight / 2;
    return TruncToInt32(frameY * s - pictureHeight / 2 - 180);
}

inline std::int32_t MarkerLeft(std::int32_t aimX, float s, std::int32_t horzPosition) noexcept
{
    return TruncToInt32((static_cast<Real>(aimX) - 0.5L) * s - horzPosition - 8);
}

inline std::int32_t MarkerTop(std::int32_t aimY, float s, std::int32_t frameHeight,
                              std::int32_t vertPosition) noexcept
{
    const Real centre = ((static_cast<Real>(frameHeight) + 0.5L) - aimY) * s;
    return TruncToInt32(centre - vertPosition - 8);
}

// The product passes through a volatile long double so that the compiler
// can neither narrow the multiplication nor round it to double on the way.
inline float ProductToFloat(float s, double factor) noexcept
{
    volatile Real product = static_cast<Real>(s) * static_cast<Real>(factor);
    return static_cast<float>(product);
}

inline float ZoomInScale(float s) noexcept
{
    return s >= 12.0F ? s : ProductToFloat(s, 1.3);
}

inline float ZoomOutScale(float s) noexcept
{
    return static_cast<Real>(s) > static_cast<Real>(0.24) ? ProductToFloat(s, 1.0 / 1.3) : s;
}

inline float LoadScale(std::int32_t frameWidth) noexcept
{
    volatile Real quotient = Quotient(static_cast<Real>(640.001), frameWidth);
    return static_cast<float>(quotient);
}

inline std::int32_t ScaledExtent(std::int32_t extent, float s) noexcept
{
    return TruncToInt32(static_cast<Real>(extent) * s);
}

} // namespace stereoaim::hardware
