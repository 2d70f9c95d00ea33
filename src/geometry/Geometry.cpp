#include "Geometry.h"

#include <bit>
#include <cmath>
#include <limits>
#include <optional>

namespace stereoaim {

// The extended type's operations throw only where Geometry.h says, and
// nothing here reaches those cases.
// NOLINTBEGIN(bugprone-exception-escape)

namespace {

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
constexpr int CentreLeft = 240;
constexpr int CentreTop = 180;
// The marker's centre pixel, from its left and top edges.
constexpr int MarkerCentre = 8;

// s exactly.  A normal float is its 24-bit significand times a power of
// two, built from its bits: the library's own conversion from float goes
// through the C library's frexp and ldexp and would be a third of the
// cursor readout's cost.  Zeros, subnormals, infinities and NaN take that
// slower conversion.
Extended Widen(float s) noexcept
{
    const auto bits = std::bit_cast<std::uint32_t>(s);
    const auto biasedExponent = static_cast<int>(bits >> 23 & 0xFFU);
    if (biasedExponent == 0 || biasedExponent == 0xFF)
        return Extended(s);
    const auto significand = static_cast<std::int32_t>((bits & 0x7FFFFFU) | 0x800000U);
    // Value = significand x 2^(biasedExponent - 127 - 23).
    Extended widened = boost::multiprecision::ldexp(Extended(significand), biasedExponent - 150);
    return (bits >> 31) != 0 ? -widened : widened;
}

// Integer halving rounds toward zero, as C++ division does; int32 / 2 cannot
// overflow.
std::int32_t Half(std::int32_t n) noexcept
{
    return n / 2;
}

// a + 1 without overflowing past INT32_MAX.
std::int32_t SaturatingIncrement(std::int32_t a) noexcept
{
    return a == std::numeric_limits<std::int32_t>::max() ? a : a + 1;
}

// a - b for a truncated quotient b, saturating at the int32 range.
std::int32_t SaturatingDifference(std::int32_t a, std::int32_t b) noexcept
{
    const std::int64_t d = std::int64_t{a} - b;
    if (d > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (d < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(d);
}

// frameHeight + 0.999, the first step of the row readout.  For every height
// a frame can have the sum is exact (11 + 53 bits fit in 64), so it is put
// together from integers, which costs a fraction of the general sum that
// other heights take: the readout runs on every mouse move.
Extended RowBase(std::int32_t frameHeight) noexcept
{
    constexpr double Unit = 0x1p-53; // 0.999 = ToleranceUnits x Unit exactly
    constexpr auto ToleranceUnits = static_cast<std::uint64_t>(RowTolerance / Unit);
    static_assert(static_cast<double>(ToleranceUnits) * Unit == RowTolerance);
    static_assert(ToleranceUnits < (std::uint64_t{1} << 53), "below the height's bits");
    if (frameHeight >= 0 && frameHeight < 2048) {
        const std::uint64_t units = (std::uint64_t(frameHeight) << 53) | ToleranceUnits;
        return boost::multiprecision::ldexp(Extended(units), -53);
    }
    static const Extended tolerance(RowTolerance);
    return Extended(frameHeight) + tolerance;
}

// floor((n + 0.5) / s), saturated: which band of width s holds the centre of
// pixel n.  n + 0.5 needs 33 bits, exact; only the quotient rounds.
std::int32_t BandAtCentre(std::int32_t n, float s) noexcept
{
    static const Extended half(0.5);
    const Extended q = (Extended(n) + half) / Widen(s);
    return TruncToInt32(boost::multiprecision::floor(q));
}

// The cursor readout runs on every mouse move, where the library's division
// would cost more than the rest of the move's handling.  Hardware double
// finds the whole part of the result instead wherever that is certain: the
// double result and the extended one both lie within a few units of the
// 53rd bit of the exact value, so where no whole number lies within a far
// wider margin of the double result, all three truncate alike.  Only beside
// a whole number is the extended value formed; the result is the extended
// one for every input.

// Positive normal scales only, and results below 2^30 in size: the margins
// then stay far below one and no double operation overflows or underflows.
bool CertainScale(float s) noexcept
{
    return s >= std::numeric_limits<float>::min() && s <= std::numeric_limits<float>::max();
}

// trunc(v) where no whole number lies within margin of v; nothing where one
// may, or where v is out of the range above.
std::optional<std::int32_t> CertainTrunc(double v, double margin) noexcept
{
    constexpr double Limit = 0x1p30;
    if (!(std::fabs(v) < Limit))
        return std::nullopt;
    const double low = v - margin;
    const double below = std::floor(low);
    if (below == low || below != std::floor(v + margin))
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

// Room for the double and the extended rounding errors of values of the
// given sizes (each at most 2^-53 relative), some 2^7 times over, and for
// the rounding of the margin's own sums.
double Margin(double size) noexcept
{
    return size * 0x1p-46 + 0x1p-40;
}

// The one rounding of an extended product to single precision.
float ProductToFloat(float s, double factor) noexcept
{
    const Extended product = Widen(s) * Extended(factor);
    return product.convert_to<float>();
}

} // namespace

std::int32_t TruncToInt32(const Extended &value) noexcept
{
    // Every value strictly between these bounds truncates into int32.
    static const Extended Above(2147483648.0);  // 2^31
    static const Extended Below(-2147483649.0); // -2^31 - 1
    // Checked first: the library's integer conversion throws for NaN.
    if (boost::multiprecision::isnan(value))
        return 0;
    if (value >= Above)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= Below)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value.convert_to<std::int64_t>());
}

std::int32_t PixelXAt(std::int32_t x, float s) noexcept
{
    if (CertainScale(s)) {
        const double q = x / double{s};
        if (const auto whole = CertainTrunc(q, Margin(std::fabs(q))))
            return *whole + 1;
    }
    return SaturatingIncrement(TruncToInt32(Extended(x) / Widen(s)));
}

std::int32_t PixelYAt(std::int32_t y, float s, std::int32_t frameHeight) noexcept
{
    // Heights a frame can have; frameHeight + 0.999 is then exact in the
    // extended type, and the double sum below is within the margin of it.
    if (CertainScale(s) && frameHeight >= 0 && frameHeight < 2048) {
        const double q = y / double{s};
        const double v = (frameHeight - q) + RowTolerance;
        if (const auto whole =
                CertainTrunc(v, Margin(std::fabs(q) + frameHeight + std::fabs(v))))
            return *whole;
    }
    const Extended a = RowBase(frameHeight);
    const Extended q = Extended(y) / Widen(s);
    return TruncToInt32(a - q);
}

std::int32_t ShownColumnAt(std::int32_t x, float s) noexcept
{
    return SaturatingIncrement(BandAtCentre(x, s));
}

std::int32_t ShownRowAt(std::int32_t y, float s, std::int32_t frameHeight) noexcept
{
    return SaturatingDifference(frameHeight, BandAtCentre(y, s));
}

std::int32_t HorzScrollTarget(std::int32_t aimX, float s, std::int32_t frameWidth,
                              std::int32_t pictureWidth) noexcept
{
    // Content x of the aimed column's centre plus half the frame, less half
    // the picture: the two halves cancel once the picture is the frame at s.
    const Extended frameX = (Extended(aimX) + 0.5) + Half(frameWidth);
    return TruncToInt32(frameX * Widen(s) - Half(pictureWidth) - CentreLeft);
}

std::int32_t VertScrollTarget(std::int32_t aimY, float s, std::int32_t frameHeight,
                              std::int32_t pictureHeight) noexcept
{
    // Rows count upward from 1 at the bottom, the content downward from 0.
    const Extended frameY = ((Extended(frameHeight) + 1.5) - aimY) + Half(frameHeight);
    return TruncToInt32(frameY * Widen(s) - Half(pictureHeight) - CentreTop);
}

std::int32_t MarkerLeft(std::int32_t aimX, float s, std::int32_t horzPosition) noexcept
{
    const Extended centre = (Extended(aimX) - 0.5) * Widen(s);
    return TruncToInt32(centre - horzPosition - MarkerCentre);
}

std::int32_t MarkerTop(std::int32_t aimY, float s, std::int32_t frameHeight,
                       std::int32_t vertPosition) noexcept
{
    const Extended centre = ((Extended(frameHeight) + 0.5) - aimY) * Widen(s);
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
    if (Widen(s) > Extended(ZoomOutLimit))
        return ProductToFloat(s, ZoomOutFactor);
    return s;
}

float LoadScale(std::int32_t frameWidth) noexcept
{
    // Callers pass a positive width; a zero one gives an infinite scale, as
    // an IEEE division does.
    const Extended quotient = Extended(LoadWidth) / frameWidth;
    return quotient.convert_to<float>();
}

std::int32_t ScaledExtent(std::int32_t extent, float s) noexcept
{
    return TruncToInt32(Extended(extent) * Widen(s));
}

// NOLINTEND(bugprone-exception-escape)

} // namespace stereoaim
