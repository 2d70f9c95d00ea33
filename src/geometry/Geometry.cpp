#include "Geometry.h"

#include <cmath>

namespace stereoaim {

namespace {

using Real = long double;

// The decimal constants are the double nearest to the written value, widened
// exactly; they are not the (closer) extended values of the same decimals.
constexpr double RowTolerance = 0.999;       // PixelYAt: 0.001 short counts as whole
constexpr double ZoomInFactor = 1.3;
constexpr double ZoomOutFactor = 1.0 / 1.3; // multiplied, never divided by 1.3
constexpr float ZoomInLimit = 12.0F;         // zoom in only while below
constexpr double ZoomOutLimit = 0.24;        // zoom out only while above
constexpr double LoadWidth = 640.001;        // a loaded frame shows 640 px wide

// Where the aimed pixel should come to rest in the visible area of a pane,
// in visible pixels from its left and top edges.
constexpr Real CentreLeft = 240;
constexpr Real CentreTop = 180;
// The marker's centre pixel, from its left and top edges.
constexpr Real MarkerCentre = 8;

Real Widen(float s) noexcept
{
    return static_cast<Real>(s);
}

// Integer halving rounds toward zero, as C++ division does; int32 / 2 cannot
// overflow.
std::int32_t Half(std::int32_t n) noexcept
{
    return n / 2;
}

// n / d with the IEEE result for a zero divisor spelled out, so that a zero
// scale gives an infinite (then saturated) or NaN (then 0) quotient without
// dividing by zero.
Real Quotient(Real n, Real d) noexcept
{
    if (d != 0)
        return n / d;
    if (n == 0 || std::isnan(n))
        return std::numeric_limits<Real>::quiet_NaN();
    const bool negative = std::signbit(n) != std::signbit(d);
    return negative ? -std::numeric_limits<Real>::infinity()
                    : std::numeric_limits<Real>::infinity();
}

// a + 1 without overflowing past INT32_MAX.
std::int32_t SaturatingIncrement(std::int32_t a) noexcept
{
    return a == std::numeric_limits<std::int32_t>::max() ? a : a + 1;
}

// The one rounding of an extended product to single precision.  The product
// passes through a volatile extended object so that no compiler can narrow
// the multiplication or round it to double on the way.
float ProductToFloat(float s, double factor) noexcept
{
    volatile Real product = Widen(s) * static_cast<Real>(factor);
    return static_cast<float>(product);
}

} // namespace

std::int32_t TruncToInt32(long double value) noexcept
{
    // Every value strictly between these bounds truncates into int32.
    constexpr Real Above = 2147483648.0L;   // 2^31
    constexpr Real Below = -2147483649.0L;  // -2^31 - 1
    if (std::isnan(value))
        return 0;
    if (value >= Above)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= Below)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::int32_t PixelXAt(std::int32_t x, float s) noexcept
{
    const Real q = Quotient(x, Widen(s));
    return SaturatingIncrement(TruncToInt32(q));
}

std::int32_t PixelYAt(std::int32_t y, float s, std::int32_t frameHeight) noexcept
{
    // The sum is exact for every int32 height: 31 + 50 bits fit in 64.
    const Real a = static_cast<Real>(frameHeight) + static_cast<Real>(RowTolerance);
    const Real q = Quotient(y, Widen(s));
    return TruncToInt32(a - q);
}

std::int32_t HorzScrollTarget(std::int32_t aimX, float s, std::int32_t frameWidth,
                              std::int32_t pictureWidth) noexcept
{
    // Content x of the aimed column's centre plus half the frame, less half
    // the picture: the two halves cancel once the picture is the frame at s.
    const Real frameX = (static_cast<Real>(aimX) + 0.5L) + Half(frameWidth);
    return TruncToInt32(frameX * Widen(s) - Half(pictureWidth) - CentreLeft);
}

std::int32_t VertScrollTarget(std::int32_t aimY, float s, std::int32_t frameHeight,
                              std::int32_t pictureHeight) noexcept
{
    // Rows count upward from 1 at the bottom, the content downward from 0.
    const Real frameY =
        ((static_cast<Real>(frameHeight) + 1.5L) - aimY) + Half(frameHeight);
    return TruncToInt32(frameY * Widen(s) - Half(pictureHeight) - CentreTop);
}

std::int32_t MarkerLeft(std::int32_t aimX, float s, std::int32_t horzPosition) noexcept
{
    const Real centre = (static_cast<Real>(aimX) - 0.5L) * Widen(s);
    return TruncToInt32(centre - horzPosition - MarkerCentre);
}

std::int32_t MarkerTop(std::int32_t aimY, float s, std::int32_t frameHeight,
                       std::int32_t vertPosition) noexcept
{
    const Real centre = ((static_cast<Real>(frameHeight) + 0.5L) - aimY) * Widen(s);
    return TruncToInt32(centre - vertPosition - MarkerCentre);
}

float ZoomInScale(float s) noexcept
{
    // A NaN scale fails both tests and stays NaN through the product.
    if (s >= ZoomInLimit)
        return s;
    return ProductToFloat(s, ZoomInFactor);
}

float ZoomOutScale(float s) noexcept
{
    if (Widen(s) > static_cast<Real>(ZoomOutLimit))
        return ProductToFloat(s, ZoomOutFactor);
    return s;
}

float LoadScale(std::int32_t frameWidth) noexcept
{
    // Callers pass a positive width; a zero one gives an infinite scale
    // rather than a division by zero.
    volatile Real quotient = Quotient(static_cast<Real>(LoadWidth), frameWidth);
    return static_cast<float>(quotient);
}

std::int32_t ScaledExtent(std::int32_t extent, float s) noexcept
{
    return TruncToInt32(static_cast<Real>(extent) * Widen(s));
}

} // namespace stereoaim
