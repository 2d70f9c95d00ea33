// The pane arithmetic in the software extended type against the same
// formulas in hardware long double, bit for bit, where long double is the
// x87 extended format.  The two must agree on every input: the software type
// exists to give these very results on processors without x87.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/HardwareGeometry.h"
#include "geometry/Geometry.h"

namespace stereoaim {
namespace {

constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

// A float by its value and bits, so that a failure names it exactly.
std::string Name(float s)
{
    std::ostringstream text;
    text.precision(9);
    text << s << " [0x" << std::hex << std::bit_cast<std::uint32_t>(s) << "]";
    return text.str();
}

class ExtendedMatchesHardware : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!hardware::IsExtended)
            GTEST_SKIP() << "long double has a " << std::numeric_limits<long double>::digits
                         << "-bit significand here, not the extended format's 64: there is "
                            "no hardware to compare with";
    }

    // Counts the inputs on which a formula differs; describes the first few.
    template <class Result>
    void Compare(const char *formula, Result software, Result hardware,
                 const std::function<std::string()> &inputs)
    {
        ++compared_;
        if (Same(software, hardware))
            return;
        if (++differences_ <= 10)
            ADD_FAILURE() << formula << "(" << inputs() << "): software " << software
                          << ", hardware " << hardware;
    }

    // The nine formulas of a position, a scale and up to two more integers,
    // each on the same inputs; `extent` is the length ScaledExtent scales.
    void CompareAll(std::int32_t a, float s, std::int32_t b, std::int32_t c, std::int32_t extent)
    {
        const auto inputs = [&] {
            std::ostringstream text;
            text << a << ", " << Name(s) << ", " << b << ", " << c << "; extent " << extent;
            return text.str();
        };
        Compare("PixelXAt", PixelXAt(a, s), hardware::PixelXAt(a, s), inputs);
        Compare("PixelYAt", PixelYAt(a, s, b), hardware::PixelYAt(a, s, b), inputs);
        Compare("ShownColumnAt", ShownColumnAt(a, s), hardware::ShownColumnAt(a, s), inputs);
        Compare("ShownRowAt", ShownRowAt(a, s, b), hardware::ShownRowAt(a, s, b), inputs);
        Compare("HorzScrollTarget", HorzScrollTarget(a, s, b, c),
                hardware::HorzScrollTarget(a, s, b, c), inputs);
        Compare("VertScrollTarget", VertScrollTarget(a, s, b, c),
                hardware::VertScrollTarget(a, s, b, c), inputs);
        Compare("MarkerLeft", MarkerLeft(a, s, b), hardware::MarkerLeft(a, s, b), inputs);
        Compare("MarkerTop", MarkerTop(a, s, b, c), hardware::MarkerTop(a, s, b, c), inputs);
        Compare("ScaledExtent", ScaledExtent(extent, s), hardware::ScaledExtent(extent, s), inputs);
    }

    void TearDown() override
    {
        if (IsSkipped())
            return;
        EXPECT_EQ(differences_, 0) << "of " << compared_ << " comparisons";
        // A sample that shrank to nothing would compare nothing.
        EXPECT_GT(compared_, 1000);
    }

private:
    static bool Same(std::int32_t a, std::int32_t b) { return a == b; }
    // Floats by their bits: NaN equals NaN, -0 differs from +0.
    static bool Same(float a, float b)
    {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) ||
               (std::isnan(a) && std::isnan(b));
    }

    long compared_ = 0;
    long differences_ = 0;
};

// Every scale a pane can reach: the start scale and each frame width's load
// scale, then any sequence of zoom presses from those.
std::vector<float> ReachableScales()
{
    std::set<float> seen;
    std::vector<float> frontier;
    const auto reach = [&](float s) {
        if (seen.insert(s).second)
            frontier.push_back(s);
    };
    reach(1.0F);
    for (std::int32_t width = 1; width <= 2048; ++width)
        reach(LoadScale(width));
    while (!frontier.empty()) {
        const float s = frontier.back();
        frontier.pop_back();
        reach(ZoomInScale(s));
        reach(ZoomOutScale(s));
    }
    return {seen.begin(), seen.end()};
}

// Scales no pane has, where only saturation and IEEE's special values speak.
std::vector<float> OddScales()
{
    constexpr auto limits = std::numeric_limits<float>();
    return {0.0F,         -0.0F,         -1.0F,        -0.3125F,           1e-30F,
            3e38F,        limits.min(),  limits.max(), limits.denorm_min(), -limits.max(),
            limits.infinity(), -limits.infinity(), limits.quiet_NaN()};
}

// Coordinates, heights and widths: some in and near a frame, some far out,
// the int32 extremes, and the rest spread over all of int32.
class Numbers {
public:
    explicit Numbers(std::uint64_t seed) : random_(seed) {}

    std::int32_t Next()
    {
        static constexpr std::int32_t extremes[] = {Int32Min, Int32Min + 1, -1, 0,
                                                    1,        Int32Max - 1, Int32Max};
        switch (random_() % 5) {
        case 0:
            return Pick(0, 2048);
        case 1:
            return Pick(-40000, 40000); // a picture at the largest zoom and around it
        case 2:
            return extremes[random_() % std::size(extremes)];
        case 3:
            return Pick(-2000000000, 2000000000);
        default:
            return Pick(1, 1536);
        }
    }

    std::int32_t Pick(std::int32_t low, std::int32_t high)
    {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random_);
    }

    std::mt19937_64 &Engine() { return random_; }

private:
    std::mt19937_64 random_;
};

TEST_F(ExtendedMatchesHardware, CursorCentringAndDrawingOnEveryReachableScale)
{
    std::vector<float> scales = ReachableScales();
    ASSERT_GT(scales.size(), 80000U);
    for (const float s : OddScales())
        scales.push_back(s);

    Numbers numbers(20240607);
    for (const float s : scales) {
        // Four draws of every formula's integers per scale: some 330,000 in all.
        for (int draw = 0; draw < 4; ++draw) {
            const std::int32_t a = numbers.Next(), b = numbers.Next(), c = numbers.Next(),
                               d = numbers.Next();
            CompareAll(a, s, b, c, d);
        }
    }
}

TEST_F(ExtendedMatchesHardware, EveryCombinationOfExtremes)
{
    // Where saturation and IEEE's special values decide every result.
    std::vector<float> scales = OddScales();
    scales.push_back(1.0F);
    scales.push_back(LoadScale(640));
    const std::int32_t ints[] = {Int32Min, Int32Min + 1, -1, 0, 1, Int32Max - 1, Int32Max};
    for (const float s : scales)
        for (const std::int32_t a : ints)
            for (const std::int32_t b : ints)
                for (const std::int32_t c : ints) {
                    // The extent too runs over every extreme.
                    CompareAll(a, s, b, c, a);
                }
}

TEST_F(ExtendedMatchesHardware, CursorOverWholePicturesAtLoadScales)
{
    // Every picture pixel of a loaded frame's picture, for a spread of
    // widths and heights: the readout and the drawing where they are used.
    for (std::int32_t width = 1; width <= 2048; width += 37) {
        const float s = LoadScale(width);
        const std::int32_t height = 1 + (width * 3 / 4) % 1536;
        const auto inputs = [&] { return Name(s) + ", height " + std::to_string(height); };
        for (std::int32_t x = 0; x < 640; ++x) {
            Compare("PixelXAt", PixelXAt(x, s), hardware::PixelXAt(x, s), inputs);
            Compare("ShownColumnAt", ShownColumnAt(x, s), hardware::ShownColumnAt(x, s), inputs);
        }
        for (std::int32_t y = 0; y < ScaledExtent(height, s); ++y) {
            Compare("PixelYAt", PixelYAt(y, s, height), hardware::PixelYAt(y, s, height), inputs);
            Compare("ShownRowAt", ShownRowAt(y, s, height), hardware::ShownRowAt(y, s, height),
                    inputs);
        }
    }
}

TEST_F(ExtendedMatchesHardware, CursorWhereTheQuotientIsAtOrBesideAWholeNumber)
{
    // The readout's quotient at, just short of and just past whole numbers:
    // where truncation turns, and where a shortcut through double would be
    // the first to go wrong.  Scales whose quotients come out whole (powers
    // of two, quarters) beside every hundredth reachable one.
    std::vector<float> scales{0.25F, 0.5F, 0.75F, 1.0F, 1.25F, 1.5F, 2.0F, 3.0F, 4.0F, 12.5F};
    const std::vector<float> reachable = ReachableScales();
    for (std::size_t i = 0; i < reachable.size(); i += 100)
        scales.push_back(reachable[i]);
    for (const float s : scales) {
        const auto inputs = [&] { return Name(s); };
        for (std::int32_t k = -50; k <= 2100; ++k) {
            // Picture pixels around where column k + 1 starts, and where
            // the row readout's fraction reaches its 0.999 tolerance.
            const auto column = static_cast<std::int32_t>(std::lround(k * double{s}));
            const auto row = static_cast<std::int32_t>(std::lround((k + 0.999) * double{s}));
            for (std::int32_t d = -1; d <= 1; ++d) {
                Compare("PixelXAt", PixelXAt(column + d, s), hardware::PixelXAt(column + d, s),
                        inputs);
                for (const std::int32_t height : {1, 240, 1536, 2047})
                    Compare("PixelYAt", PixelYAt(row + d, s, height),
                            hardware::PixelYAt(row + d, s, height), inputs);
            }
        }
    }
}

TEST_F(ExtendedMatchesHardware, ZoomAndLoadScales)
{
    std::vector<float> scales = ReachableScales();
    for (const float s : OddScales())
        scales.push_back(s);
    // And any float at all, by its bits: each product must round the same.
    Numbers numbers(1300);
    for (int i = 0; i < 200000; ++i)
        scales.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(numbers.Engine()())));
    for (const float s : scales) {
        const auto inputs = [&] { return Name(s); };
        Compare("ZoomInScale", ZoomInScale(s), hardware::ZoomInScale(s), inputs);
        Compare("ZoomOutScale", ZoomOutScale(s), hardware::ZoomOutScale(s), inputs);
    }

    std::vector<std::int32_t> widths{0, -1, Int32Min, Int32Max};
    for (std::int32_t width = 1; width <= 4096; ++width)
        widths.push_back(width);
    for (int i = 0; i < 20000; ++i)
        widths.push_back(numbers.Next());
    for (const std::int32_t width : widths)
        Compare("LoadScale", LoadScale(width), hardware::LoadScale(width),
                [&] { return std::to_string(width); });
}

TEST_F(ExtendedMatchesHardware, TruncationAtTheInt32Range)
{
    // Near each end of the range, in steps finer than double's there.
    std::vector<long double> values{0.0L, -0.0L, std::numeric_limits<long double>::infinity(),
                                    -std::numeric_limits<long double>::infinity(),
                                    std::numeric_limits<long double>::quiet_NaN()};
    for (const long double edge : {2147483647.0L, 2147483648.0L, -2147483648.0L, -2147483649.0L})
        for (int step = -64; step <= 64; ++step)
            values.push_back(edge + step / 64.0L);
    Numbers numbers(31);
    std::uniform_real_distribution<double> spread(-3e9, 3e9);
    for (int i = 0; i < 20000; ++i)
        values.push_back(static_cast<long double>(spread(numbers.Engine())) +
                         static_cast<long double>(numbers.Pick(0, 1023)) / 4096.0L);
    for (const long double value : values)
        Compare("TruncToInt32", TruncToInt32(Extended(value)), hardware::TruncToInt32(value), [&] {
            std::ostringstream text;
            text.precision(21);
            text << static_cast<double>(value) << " + "
                 << static_cast<double>(value - static_cast<double>(value));
            return text.str();
        });
}

// The extended type's significand is made of the widest limbs whose
// products the compiler can hold: 64 bits with a 128-bit integer, 32 bits
// without one, as with MSVC.  The build without it (cmake/limbs-32.cmake)
// checks here that it gets what it stands for.
TEST(ExtendedType, LimbsAreTheWidestWhoseProductsFit)
{
#if defined(__SIZEOF_INT128__)
    constexpr int expected = 64;
#else
    constexpr int expected = 32;
#endif
    EXPECT_EQ(std::numeric_limits<boost::multiprecision::limb_type>::digits, expected);
}

} // namespace
} // namespace stereoaim
