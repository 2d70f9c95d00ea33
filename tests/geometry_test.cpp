#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "geometry/Decimal.h"
#include "geometry/Geometry.h"

namespace stereoaim {
namespace {

constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Scales that the panes actually reach, written with enough digits to name
// one single-precision value each.
constexpr float StartScale = 1.0F;
constexpr float Load640 = 1.0000015497207642F;  // 640.001 / 640
constexpr float Load2048 = 0.3125004768371582F; // 640.001 / 2048
constexpr float ThreeZoomIns = 2.197000026702881F;
constexpr float Load640ZoomedIn = 1.3000019788742065F;

// --- conversions -----------------------------------------------------------

TEST(TruncToInt32, TruncatesTowardZeroAndSaturates)
{
    // Just inside the range by less than double's resolution there.
    const Extended justBelow2To31 = Extended(2147483648.0) - Extended(0.25) / 1024;
    const struct {
        Extended value;
        std::int32_t expected;
    } cases[] = {
        {0.0, 0},
        {0.999, 0},
        {-0.999, 0},
        {-0.001, 0},
        {1.5, 1},
        {-1.5, -1},
        {2147483647.0, Int32Max},
        {2147483647.999, Int32Max},
        {justBelow2To31, Int32Max},
        {2147483648.0, Int32Max},
        {1e300, Int32Max},
        {-2147483648.0, Int32Min},
        {-2147483648.999, Int32Min},
        {-justBelow2To31 - 1, Int32Min},
        {-2147483649.0, Int32Min},
        {-1e300, Int32Min},
        {std::numeric_limits<Extended>::infinity(), Int32Max},
        {-std::numeric_limits<Extended>::infinity(), Int32Min},
        {std::numeric_limits<Extended>::quiet_NaN(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.str(21));
        EXPECT_EQ(TruncToInt32(c.value), c.expected);
    }
}

// --- cursor coordinates ----------------------------------------------------

TEST(PixelXAt, MapsPictureColumnsToFrameColumns)
{
    const struct {
        std::int32_t x;
        float s;
        std::int32_t expected;
    } cases[] = {
        // Start state: the frame column under the mouse, beyond the frame too.
        {0, StartScale, 1},
        {319, StartScale, 320},
        {320, StartScale, 321},
        {489, StartScale, 490},
        {-1, StartScale, 0},
        // A 640-wide frame: the scale is a hair above 1, so column 639 of the
        // picture still shows frame column 639 and X has no tolerance.
        {0, Load640, 1},
        {1, Load640, 1},
        {2, Load640, 2},
        {639, Load640, 639},
        {144, ThreeZoomIns, 66},
        {145, ThreeZoomIns, 66},
        {146, ThreeZoomIns, 67},
        // Left of the picture: truncation toward zero, not flooring.
        {-1, 2.0F, 1},
        {-3, 2.0F, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " s " << c.s);
        EXPECT_EQ(PixelXAt(c.x, c.s), c.expected);
    }
}

TEST(PixelYAt, MapsPictureRowsToFrameRowsWithTolerance)
{
    const struct {
        std::int32_t y;
        float s;
        std::int32_t frameHeight;
        std::int32_t expected;
    } cases[] = {
        {0, StartScale, 240, 240},
        {1, StartScale, 240, 239},
        {239, StartScale, 240, 1},
        {240, StartScale, 240, 0},
        {241, StartScale, 240, 0}, // 240.999 - 241 = -0.001 truncates to 0
        {242, StartScale, 240, -1},
        {320, StartScale, 240, -79},
        {-1, StartScale, 240, 241},
        // The 0.001 tolerance absorbs the excess of the 640 x 480 load scale.
        {0, Load640, 480, 480},
        {1, Load640, 480, 479},
        {479, Load640, 480, 1},
        {143, ThreeZoomIns, 240, 175},
        {144, ThreeZoomIns, 240, 175},
        {145, ThreeZoomIns, 240, 174}, // 145 / s = 65.99909, within 0.001 of 66
        {146, ThreeZoomIns, 240, 174},
        // The shared height decides, whichever side's scale is used.
        {0, StartScale, 480, 480},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " s " << c.s << " h "
                                        << c.frameHeight);
        EXPECT_EQ(PixelYAt(c.y, c.s, c.frameHeight), c.expected);
    }
}

TEST(PixelAt, SaturatesForExtremeInputs)
{
    // trunc(q) + 1 stays at the int32 maximum instead of overflowing.
    EXPECT_EQ(PixelXAt(Int32Max, 1.0F), Int32Max);
    EXPECT_EQ(PixelXAt(Int32Max, 1e-30F), Int32Max);
    EXPECT_EQ(PixelXAt(Int32Min, 1e-30F), Int32Min + 1);
    EXPECT_EQ(PixelXAt(Int32Min, 1.0F), Int32Min + 1);

    EXPECT_EQ(PixelYAt(Int32Min, 1.0F, Int32Max), Int32Max);
    EXPECT_EQ(PixelYAt(Int32Max, 1.0F, Int32Min), Int32Min);
    EXPECT_EQ(PixelYAt(Int32Max, 1e-30F, 240), Int32Min);
    // Heights far above any frame: the sum rounds, but stays short of the
    // next whole number.
    EXPECT_EQ(PixelYAt(0, 1.0F, Int32Max), Int32Max);
    EXPECT_EQ(PixelYAt(0, 1.0F, Int32Min), Int32Min + 1);
}

// --- what the picture draws -----------------------------------------------

TEST(ShownPixel, SamplesTheFrameAtEachPictureCentre)
{
    const struct {
        std::int32_t x;
        float s;
        std::int32_t column;
    } columns[] = {
        {0, StartScale, 1},
        {319, StartScale, 320},
        // The 640-wide load scale: each column once, where the readout names
        // column 1 for both x = 0 and x = 1 and never names 640.
        {0, Load640, 1},
        {1, Load640, 2},
        {639, Load640, 640},
        {640, Load640, 641},
        // 144.5 / 2.197 = 65.77, 145.5 / 2.197 = 66.23: the readout says 66
        // for x = 145, whose centre lies in column 67.
        {144, ThreeZoomIns, 66},
        {145, ThreeZoomIns, 67},
        // Below 1 the picture skips frame columns.
        {0, Load2048, 2},
        {1, Load2048, 5},
        {639, Load2048, 2047},
        // A centre on a column boundary belongs to the column on its right.
        {0, 0.5F, 2},
        {1, 2.0F, 1},
        {2, 2.0F, 2},
        // Left of the picture: floor, not truncation.
        {-1, 2.0F, 0},
        {-2, 2.0F, 0},
        {-3, 2.0F, -1},
    };
    for (const auto &c : columns) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " s " << c.s);
        EXPECT_EQ(ShownColumnAt(c.x, c.s), c.column);
    }

    const struct {
        std::int32_t y;
        float s;
        std::int32_t frameHeight;
        std::int32_t row;
    } rows[] = {
        {0, StartScale, 240, 240},
        {239, StartScale, 240, 1},
        {240, StartScale, 240, 0},
        {0, Load640, 480, 480},
        {479, Load640, 480, 1},
        {144, ThreeZoomIns, 240, 175},
        // 145 / s falls within 0.001 of 66, so the readout says 174 already.
        {145, ThreeZoomIns, 240, 174},
        // Counted from the shared height, whichever frame this side shows.
        {0, StartScale, 480, 480},
        {-1, StartScale, 240, 241},
    };
    for (const auto &c : rows) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " s " << c.s << " h " << c.frameHeight);
        EXPECT_EQ(ShownRowAt(c.y, c.s, c.frameHeight), c.row);
    }
}

// Whether picture pixels 0 .. pictureExtent - 1 show frame indices 1 ..
// extent in order, none skipped.  The last index may stay unshown only when
// its band starts past the centre of the picture's last pixel, as a
// truncated picture height allows.
testing::AssertionResult ShowsAllInOrder(std::int32_t extent, float s,
                                         const std::function<std::int32_t(std::int32_t)> &shown)
{
    const std::int32_t pictureExtent = ScaledExtent(extent, s);
    std::int32_t expected = 1;
    for (std::int32_t p = 0; p < pictureExtent; ++p) {
        const std::int32_t index = shown(p);
        if (index == expected + 1)
            ++expected;
        if (index != expected)
            return testing::AssertionFailure() << "picture pixel " << p << " shows " << index;
    }
    const bool lastReachesACentre = Extended(extent - 1) * Extended(s) <= pictureExtent - 0.5;
    if (expected != (lastReachesACentre ? extent : extent - 1))
        return testing::AssertionFailure() << "the last shown is " << expected << " of " << extent;
    return testing::AssertionSuccess();
}

TEST(ShownPixel, EveryColumnAndRowOfALoadedFrameShowsInOrder)
{
    // A frame at most 640 wide loads at a scale of 1 or more.
    for (std::int32_t width = 1; width <= 640; ++width) {
        SCOPED_TRACE(width);
        const float s = LoadScale(width);
        ASSERT_EQ(ScaledExtent(width, s), 640);
        ASSERT_TRUE(ShowsAllInOrder(width, s, [&](std::int32_t x) { return ShownColumnAt(x, s); }));
        for (const std::int32_t height : {1, width * 3 / 4 + 1, 480}) {
            SCOPED_TRACE(height);
            ASSERT_TRUE(ShowsAllInOrder(height, s, [&](std::int32_t y) {
                return height + 1 - ShownRowAt(y, s, height);
            }));
        }
    }
    // 640 x 480: each column and row exactly once.
    for (std::int32_t x = 0; x < 640; ++x)
        ASSERT_EQ(ShownColumnAt(x, Load640), x + 1);
    for (std::int32_t y = 0; y < 480; ++y)
        ASSERT_EQ(ShownRowAt(y, Load640, 480), 480 - y);
}

// Every scale reachable by any sequence of presses from start.
std::set<float> Reachable(float start)
{
    std::set<float> seen{start};
    std::vector<float> frontier{start};
    while (!frontier.empty()) {
        const float s = frontier.back();
        frontier.pop_back();
        for (const float next : {ZoomInScale(s), ZoomOutScale(s)})
            if (seen.insert(next).second)
                frontier.push_back(next);
    }
    return seen;
}

TEST(ShownPixel, TheMarkerCentreShowsTheAimedPixel)
{
    // Unscrolled, the marker's centre pixel is picture pixel (MarkerLeft + 8,
    // MarkerTop + 8); wherever the marker's corner is not left of or above
    // the picture (where truncation toward zero moves it right or down), the
    // picture must show the aim there, at every scale of 1 or more that a
    // 640 x 480 frame reaches.
    int checked = 0;
    for (const float s : Reachable(Load640)) {
        if (s < 1.0F)
            continue;
        SCOPED_TRACE(s);
        for (std::int32_t aimX = 1; aimX <= 640; ++aimX) {
            const std::int32_t left = MarkerLeft(aimX, s, 0);
            // At 0 the corner may have been truncated from up to a pixel left.
            if (left > 0) {
                ASSERT_EQ(ShownColumnAt(left + 8, s), aimX) << "aim X " << aimX;
                ++checked;
            }
        }
        for (std::int32_t aimY = 1; aimY <= 480; ++aimY) {
            const std::int32_t top = MarkerTop(aimY, s, 480, 0);
            if (top > 0) {
                ASSERT_EQ(ShownRowAt(top + 8, s, 480), aimY) << "aim Y " << aimY;
            }
        }
    }
    EXPECT_GT(checked, 640 * 10);
}

// --- view centring ---------------------------------------------------------

TEST(ScrollTargets, RequestThePositionsOfTheAimingCases)
{
    const struct {
        const char *name;
        std::int32_t aimX, aimY;
        float s;
        std::int32_t frameWidth, frameHeight, pictureWidth, pictureHeight;
        std::int32_t horz, vert;
    } cases[] = {
        // Before any load the picture keeps its form size, so the halves do
        // not cancel and both requests fall below 0.
        {"start state", 101, 140, StartScale, 320, 240, 490, 321, -223, -118},
        {"2048 frame centre", 1024, 768, Load2048, 2048, 1536, 640, 480, 80, 60},
        {"640 frame top left", 1, 480, Load640, 640, 480, 640, 480, -238, -178},
        {"640 frame bottom right", 640, 1, Load640, 640, 480, 640, 480, 400, 300},
        {"640 frame zoomed in", 320, 240, Load640ZoomedIn, 640, 480, 832, 624, 176, 133},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HorzScrollTarget(c.aimX, c.s, c.frameWidth, c.pictureWidth), c.horz);
        EXPECT_EQ(VertScrollTarget(c.aimY, c.s, c.frameHeight, c.pictureHeight), c.vert);
    }
}

TEST(MarkerPlace, PutsTheCentrePixelOnTheAim)
{
    const struct {
        const char *name;
        std::int32_t aimX, aimY;
        float s;
        std::int32_t frameHeight, horzPosition, vertPosition;
        std::int32_t left, top;
    } cases[] = {
        {"start state, pane unscrolled", 101, 140, StartScale, 240, 0, 0, 92, 92},
        {"2048 frame centre", 1024, 768, Load2048, 1536, 80, 60, 231, 172},
        // -7.4999992 truncates toward zero to -7, where a load parks it.
        {"640 frame top left", 1, 480, Load640, 480, 0, 0, -7, -7},
        // 639.5009910 and 479.5007431 less the clamped positions and 8.
        {"640 frame bottom right, unscrolled", 640, 1, Load640, 480, 0, 0, 631, 471},
        {"640 frame bottom right, scrolled", 640, 1, Load640, 480, 161, 170, 470, 301},
        {"640 frame zoomed in", 320, 240, Load640ZoomedIn, 480, 176, 133, 231, 171},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MarkerLeft(c.aimX, c.s, c.horzPosition), c.left);
        EXPECT_EQ(MarkerTop(c.aimY, c.s, c.frameHeight, c.vertPosition), c.top);
    }
}

TEST(ViewCentring, SaturatesForExtremeInputs)
{
    EXPECT_EQ(HorzScrollTarget(Int32Max, 3e38F, Int32Max, Int32Min), Int32Max);
    EXPECT_EQ(HorzScrollTarget(Int32Min, 3e38F, Int32Min, Int32Max), Int32Min);
    EXPECT_EQ(VertScrollTarget(Int32Min, 1.0F, Int32Max, 0), Int32Max);
    EXPECT_EQ(MarkerLeft(Int32Max, 1.0F, Int32Min), Int32Max);
    EXPECT_EQ(MarkerLeft(Int32Min, 1.0F, Int32Max), Int32Min);
    EXPECT_EQ(MarkerTop(Int32Max, 1.0F, Int32Min, Int32Max), Int32Min);
    // Values beyond double's exact integers still cancel exactly in
    // extended precision: 2147483646.5 - 2147483647 - 8 = -8.5.
    EXPECT_EQ(MarkerLeft(Int32Max, 1.0F, Int32Max), -8);
    EXPECT_EQ(MarkerLeft(Int32Max, 1.0F, -Int32Max), Int32Max);
}

// --- inputs no caller produces ---------------------------------------------

TEST(Geometry, ScalesAndSizesNoPaneHasReturnWithoutUndefinedBehaviour)
{
    // No pane has a zero, negative, subnormal, infinite or NaN scale, or a
    // frame width of zero or less, so no particular result is promised for
    // them; what is promised is that every function returns a value.  Two
    // ways to break that: a NaN reaching the extended type's integer
    // conversion, which throws out of these noexcept functions and ends the
    // program, and an int32 overflow on the way, which fails the sanitized
    // build.  Where long double is x87's, the differential test holds these
    // results to the hardware's too.
    constexpr auto limits = std::numeric_limits<float>();
    const float scales[] = {0.0F, -0.0F, -1.0F, -1e-30F, limits.denorm_min(), -limits.denorm_min(),
                            Inf,  -Inf,  NaN,   3e38F,   -3e38F};
    const std::int32_t ints[] = {Int32Min, Int32Min + 1, -1, 0, 1, Int32Max - 1, Int32Max};
    int returned = 0;
    for (const float s : scales) {
        static_cast<void>(ZoomInScale(s));
        static_cast<void>(ZoomOutScale(s));
        for (const std::int32_t a : ints) {
            static_cast<void>(LoadScale(a));
            static_cast<void>(ScaledExtent(a, s));
            static_cast<void>(PixelXAt(a, s));
            static_cast<void>(ShownColumnAt(a, s));
            for (const std::int32_t b : ints) {
                static_cast<void>(PixelYAt(a, s, b));
                static_cast<void>(ShownRowAt(a, s, b));
                static_cast<void>(MarkerLeft(a, s, b));
                for (const std::int32_t c : ints) {
                    static_cast<void>(HorzScrollTarget(a, s, b, c));
                    static_cast<void>(VertScrollTarget(a, s, b, c));
                    static_cast<void>(MarkerTop(a, s, b, c));
                    ++returned;
                }
            }
        }
    }
    EXPECT_EQ(returned, int(std::size(scales) * std::size(ints) * std::size(ints) * std::size(ints)));
}

// --- zoom ------------------------------------------------------------------

std::vector<float> Presses(float s, int count, float (*press)(float))
{
    std::vector<float> scales;
    for (int i = 0; i < count; ++i) {
        s = press(s);
        scales.push_back(s);
    }
    return scales;
}

TEST(Zoom, TenZoomInsFromTheStartScale)
{
    const std::vector<float> expected = {
        1.2999999523162842F, 1.6899999380111694F, 2.197000026702881F,
        2.856100082397461F,  3.712930202484131F,  4.826809406280518F,
        6.274852275848389F,  8.157307624816895F,  10.604499816894531F,
        13.785849571228027F,
        // Not below 12: the eleventh press keeps the scale.
        13.785849571228027F,
    };
    EXPECT_EQ(Presses(StartScale, 11, ZoomInScale), expected);
}

TEST(Zoom, SixZoomOutsFromTheStartScale)
{
    const std::vector<float> expected = {
        0.7692307829856873F,  0.5917159914970398F,  0.45516616106033325F,
        0.35012781620025635F, 0.26932910084724426F, 0.20717623829841614F,
        // Not above 0.24: the seventh press keeps the scale.
        0.20717623829841614F,
    };
    EXPECT_EQ(Presses(StartScale, 7, ZoomOutScale), expected);
}

TEST(Zoom, RoundsTheExtendedProductOnceToSingle)
{
    // In then out lands just below 1; out then in returns to 1 exactly.
    EXPECT_EQ(ZoomOutScale(ZoomInScale(StartScale)), 0.9999999403953552F);
    EXPECT_EQ(ZoomInScale(ZoomOutScale(StartScale)), 1.0F);

    // Through double this would fall on a midpoint and round to even,
    // 0.35012781620025635, the value after four zoom-outs.
    float s = StartScale;
    for (int i = 0; i < 5; ++i)
        s = ZoomOutScale(s);
    EXPECT_EQ(ZoomInScale(s), 0.35012784600257874F);

    // A 1024-wide frame: the fourth zoom-in must not come out one unit low
    // (1.7850651741027832).
    EXPECT_EQ(LoadScale(1024), 0.6250009536743164F);
    const std::vector<float> fromLoad = Presses(LoadScale(1024), 4, ZoomInScale);
    EXPECT_EQ(fromLoad[2], 1.3731271028518677F);
    EXPECT_EQ(fromLoad[3], 1.7850652933120728F);
}

TEST(Zoom, StopsAtTheLimits)
{
    const struct {
        float s;
        float in, out;
    } cases[] = {
        {12.0F, 12.0F, 9.230769157409668F},
        // The largest single below 12 still zooms in, to the highest scale
        // that zoom-in can give.
        {11.999999046325684F, 15.599998474121094F, 9.230768203735352F},
        // The smallest single above 0.24 still zooms out, to the lowest
        // scale that zoom-out can give; the single nearest 0.24 lies below
        // the double limit and stays.
        {0.24000000953674316F, 0.31200000643730164F, 0.1846153885126114F},
        {0.23999999463558197F, 0.31200000643730164F, 0.23999999463558197F},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(ZoomInScale(c.s), c.in);
        EXPECT_EQ(ZoomOutScale(c.s), c.out);
    }
}

TEST(Zoom, ReachesEightyThreeScalesFromTheStartScale)
{
    const std::set<float> scales = Reachable(StartScale);
    EXPECT_EQ(scales.size(), 83U);
    EXPECT_EQ(*scales.begin(), 0.20717616379261017F);
    EXPECT_EQ(*scales.rbegin(), 13.78585147857666F);
}

TEST(Zoom, StaysWithinBoundsFromEveryLoadScale)
{
    std::vector<float> starts{StartScale};
    for (std::int32_t width = 1; width <= 2048; ++width)
        starts.push_back(LoadScale(width));
    float smallest = StartScale;
    float largestZoomedIn = 0.0F;
    for (const float start : starts)
        for (const float s : Reachable(start)) {
            smallest = std::min(smallest, s);
            if (s < 12.0F)
                largestZoomedIn = std::max(largestZoomedIn, ZoomInScale(s));
        }
    EXPECT_EQ(smallest, 0.1846698820590973F);
    EXPECT_EQ(largestZoomedIn, 15.597076416015625F);
}

TEST(Zoom, FrameWidthsAroundTheZoomInLimit)
{
    // At most 53 pixels wide the load scale is 12 or more: zoom-in is inert.
    EXPECT_EQ(LoadScale(53), 12.075490951538086F);
    EXPECT_EQ(ZoomInScale(LoadScale(53)), LoadScale(53));
    EXPECT_EQ(LoadScale(54), 11.8518705368042F);
    EXPECT_EQ(ZoomInScale(LoadScale(54)), 15.407431602478027F);
}

TEST(Zoom, LargestFrameSequence)
{
    EXPECT_EQ(LoadScale(2048), Load2048);
    const std::vector<float> outs = {0.24038498103618622F, 0.18491151928901672F,
                                     0.18491151928901672F};
    EXPECT_EQ(Presses(Load2048, 3, ZoomOutScale), outs);
    EXPECT_EQ(Presses(Load2048, 14, ZoomInScale).back(), 12.304319381713867F);
}

// --- load scale and picture size -------------------------------------------

TEST(LoadScale, EveryAcceptedWidthShows640PixelsWide)
{
    for (std::int32_t width = 1; width <= 2048; ++width) {
        SCOPED_TRACE(width);
        ASSERT_EQ(ScaledExtent(width, LoadScale(width)), 640);
    }
}

TEST(LoadScale, KnownFrameSizes)
{
    const struct {
        std::int32_t width, height;
        float scale;
        std::int32_t pictureHeight;
    } cases[] = {
        {640, 480, Load640, 480},
        // The height product is truncated: 359, not 360.
        {1366, 768, 0.46852195262908936F, 359},
        {2048, 1536, Load2048, 480},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(LoadScale(c.width), c.scale);
        EXPECT_EQ(ScaledExtent(c.width, c.scale), 640);
        EXPECT_EQ(ScaledExtent(c.height, c.scale), c.pictureHeight);
    }
}

TEST(ScaledExtent, TruncatesThePictureSize)
{
    const struct {
        std::int32_t extent;
        float s;
        std::int32_t expected;
    } cases[] = {
        {320, 1.2999999523162842F, 415}, // 415.99998
        {240, 1.2999999523162842F, 311},
        {320, 0.9999999403953552F, 319},
        {240, 0.9999999403953552F, 239},
        {640, 0.9999999403953552F, 639},
        {480, 0.9999999403953552F, 479},
        {640, Load640ZoomedIn, 832},
        {480, Load640ZoomedIn, 624},
        {Int32Max, 2.0F, Int32Max},
        {Int32Min, 2.0F, Int32Min},
        {Int32Max, 0.5F, 1073741823},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.extent << " x " << c.s);
        EXPECT_EQ(ScaledExtent(c.extent, c.s), c.expected);
    }
}

// --- number texts ----------------------------------------------------------

TEST(Decimal, WritesAndReadsBack)
{
    const struct {
        std::int32_t value;
        const char *text;
    } cases[] = {
        {0, "0"},       {1, "1"},
        {-1, "-1"},     {240, "240"},
        {-79, "-79"},   {Int32Max, "2147483647"},
        {Int32Min, "-2147483648"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecimalText(c.value), c.text);
        EXPECT_EQ(ParseDecimal(c.text), c.value);
    }
}

TEST(Decimal, ParsesOnlyInt32Numbers)
{
    const struct {
        std::string text;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"-0", 0},
        {"007", 7},
        {std::string(100, '0') + "42", 42},
        {"-" + std::string(100, '0'), 0},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"--1", std::nullopt},
        {"1-", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
        {"12a", std::nullopt},
        {std::string("1\0", 2), std::nullopt},
        {"\xd9\xa3", std::nullopt}, // a non-ASCII digit
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDecimal(c.text), c.expected);
    }
}

} // namespace
} // namespace stereoaim
