#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "frames/SampleStore.h"
#include "matching/Differences.h"

namespace stereoaim {
namespace {

constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

// The start frame size, before anything is loaded.
constexpr std::int32_t StartWidth = 320;
constexpr std::int32_t StartHeight = 240;

struct Bgr {
    std::int32_t blue, green, red;
};

// Two stores shared by every test (each is 37 MB); a test writes the pixels
// it needs through SetPixel and they are zeroed again after it.
class Differences : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        left_ = std::make_unique<SampleStore>();
        right_ = std::make_unique<SampleStore>();
    }
    static void TearDownTestSuite()
    {
        left_.reset();
        right_.reset();
    }
    void TearDown() override
    {
        for (const auto &[store, x, y] : written_)
            for (std::int32_t c = 0; c < SampleStore::Channels; ++c)
                store->Data()[SampleStore::Index(x, y, c)] = 0;
        written_.clear();
    }

    // (x, y) are 1-based pixel coordinates, Y counted from the bottom.
    void SetPixel(SampleStore &store, std::int32_t x, std::int32_t y, Bgr bgr)
    {
        const std::int32_t samples[] = {bgr.blue, bgr.green, bgr.red};
        for (std::int32_t c = 0; c < SampleStore::Channels; ++c)
            store.Data()[SampleStore::Index(x - 1, y - 1, c)] = samples[c];
        written_.push_back({&store, x - 1, y - 1});
    }

    static SampleStore &Left() { return *left_; }
    static SampleStore &Right() { return *right_; }

private:
    struct Written {
        SampleStore *store;
        std::int32_t x, y;
    };
    static inline std::unique_ptr<SampleStore> left_;
    static inline std::unique_ptr<SampleStore> right_;
    std::vector<Written> written_;
};

// The grid as seven strings: '#' where the cell was computed, '.' where it
// shows OutsideDifference.  Rows top (Y offset +3) first.
using Mask = std::array<const char *, NeighbourhoodSide>;

std::string MaskOf(const DifferenceGrid &grid)
{
    std::string mask;
    for (const auto &row : grid) {
        for (const std::int32_t value : row)
            mask += value == OutsideDifference ? '.' : '#';
        mask += '\n';
    }
    return mask;
}

std::string Joined(const Mask &mask)
{
    std::string text;
    for (const char *row : mask)
        text += std::string(row) + '\n';
    return text;
}

const std::string AllOutside = Joined(
    {".......", ".......", ".......", ".......", ".......", ".......", "......."});

TEST_F(Differences, SumsTheAbsoluteChannelDifferences)
{
    SetPixel(Left(), 5, 6, {10, 20, 30});
    SetPixel(Right(), 7, 8, {40, 10, 30});
    // 30 + 10 + 0, whichever side holds which pixel.
    EXPECT_EQ(PixelDifference(Left(), Right(), 320, 240, 4, 5, 6, 7), 40);
    EXPECT_EQ(PixelDifference(Right(), Left(), 320, 240, 6, 7, 4, 5), 40);

    // A sample of a truncated file (-1) takes part as stored.
    SetPixel(Right(), 9, 9, {-1, -1, -1});
    EXPECT_EQ(PixelDifference(Left(), Right(), 320, 240, 4, 5, 8, 8), 11 + 21 + 31);
    // White against -1 computes to 3 x 256, the same number as outside.
    SetPixel(Left(), 10, 10, {255, 255, 255});
    EXPECT_EQ(PixelDifference(Left(), Right(), 320, 240, 9, 9, 8, 8), 768);
}

TEST_F(Differences, TestsBothIndexesAgainstTheSharedSize)
{
    const struct {
        std::int32_t leftColumn, leftRow, rightColumn, rightRow;
        bool inside;
    } cases[] = {
        {0, 0, 0, 0, true},
        {319, 239, 319, 239, true},
        {-1, 0, 0, 0, false},
        {320, 0, 0, 0, false},
        {0, -1, 0, 0, false},
        {0, 240, 0, 0, false},
        {0, 0, -1, 0, false},
        {0, 0, 320, 0, false},
        {0, 0, 0, -1, false},
        {0, 0, 0, 240, false},
        {Int32Min, Int32Min, Int32Max, Int32Max, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.leftColumn << ',' << c.leftRow << " / "
                                        << c.rightColumn << ',' << c.rightRow);
        const std::int32_t expected = c.inside ? 0 : OutsideDifference;
        EXPECT_EQ(PixelDifference(Left(), Right(), 320, 240, c.leftColumn, c.leftRow,
                                  c.rightColumn, c.rightRow),
                  expected);
    }
}

TEST_F(Differences, GridIsOrientedAsSeenOnScreen)
{
    // Each right pixel of the neighbourhood gets its own blue value; the left
    // pixel is black, so every cell reads back the value of the right pixel
    // it compared: row r at Y offset 3 - r, column c at X offset c - 3.
    const std::int32_t rightX = 50;
    const std::int32_t rightY = 60;
    for (std::int32_t n = -3; n <= 3; ++n)
        for (std::int32_t i = -3; i <= 3; ++i)
            SetPixel(Right(), rightX + i, rightY + n, {100 + 10 * n + i, 0, 0});

    const DifferenceGrid grid =
        ComputeDifferences(Left(), Right(), StartWidth, StartHeight, 10, 10, rightX, rightY);
    for (std::int32_t r = 0; r < NeighbourhoodSide; ++r)
        for (std::int32_t c = 0; c < NeighbourhoodSide; ++c)
            EXPECT_EQ(grid[r][c], 100 + 10 * (3 - r) + (c - 3)) << "row " << r << " col " << c;
}

TEST_F(Differences, SameFrameAndSameAimGiveAZeroCentre)
{
    for (std::int32_t n = -3; n <= 3; ++n)
        for (std::int32_t i = -3; i <= 3; ++i) {
            const Bgr bgr{20 + i, 40 + n, 7};
            SetPixel(Left(), 100 + i, 100 + n, bgr);
            SetPixel(Right(), 100 + i, 100 + n, bgr);
        }
    const DifferenceGrid grid =
        ComputeDifferences(Left(), Right(), StartWidth, StartHeight, 100, 100, 100, 100);
    EXPECT_EQ(grid[3][3], 0);
    EXPECT_EQ(grid[0][0], 6); // |20 - 17| + |40 - 43|
    EXPECT_EQ(grid[6][6], 6);
}

TEST_F(Differences, CellsOutsideTheFrameSizeShow768)
{
    // The left aim pixel is inside and non-black, the right store black, so a
    // computed cell reads 1 + 2 + 3.
    const std::int32_t w = 10;
    const std::int32_t h = 8;
    SetPixel(Left(), 5, 4, {1, 2, 3});
    const struct {
        const char *name;
        std::int32_t rightX, rightY;
        Mask mask;
    } cases[] = {
        {"inside", 5, 4,
         {"#######", "#######", "#######", "#######", "#######", "#######", "#######"}},
        {"X = 1", 1, 4,
         {"...####", "...####", "...####", "...####", "...####", "...####", "...####"}},
        {"X = 2", 2, 4,
         {"..#####", "..#####", "..#####", "..#####", "..#####", "..#####", "..#####"}},
        {"X = 3", 3, 4,
         {".######", ".######", ".######", ".######", ".######", ".######", ".######"}},
        {"X = FrameWidth", w, 4,
         {"####...", "####...", "####...", "####...", "####...", "####...", "####..."}},
        {"Y = 1", 5, 1,
         {"#######", "#######", "#######", "#######", ".......", ".......", "......."}},
        {"Y = FrameHeight", 5, h,
         {".......", ".......", ".......", "#######", "#######", "#######", "#######"}},
        {"(1, 1)", 1, 1,
         {"...####", "...####", "...####", "...####", ".......", ".......", "......."}},
        {"X = -2", -2, 4,
         {"......#", "......#", "......#", "......#", "......#", "......#", "......#"}},
        {"X = FrameWidth + 3", w + 3, 4,
         {"#......", "#......", "#......", "#......", "#......", "#......", "#......"}},
        {"X = -3", -3, 4,
         {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
        {"X = FrameWidth + 4", w + 4, 4,
         {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
        {"Y = -3", 5, -3,
         {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
        {"Y = FrameHeight + 4", 5, h + 4,
         {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DifferenceGrid grid =
            ComputeDifferences(Left(), Right(), w, h, 5, 4, c.rightX, c.rightY);
        EXPECT_EQ(MaskOf(grid), Joined(c.mask));
        for (const auto &row : grid)
            for (const std::int32_t value : row)
                EXPECT_TRUE(value == OutsideDifference || value == 6) << value;
    }
}

TEST_F(Differences, LeftAimOutsideOrNoFrameSizeGivesAllOutside)
{
    const struct {
        const char *name;
        std::int32_t frameWidth, frameHeight, leftX, leftY, rightX, rightY;
    } cases[] = {
        {"left X = 0", 320, 240, 0, 100, 100, 100},
        {"left X = FrameWidth + 1", 320, 240, 321, 100, 100, 100},
        {"left Y = 0", 320, 240, 100, 0, 100, 100},
        // A left aim in a taller left frame, bounded by a lower right frame
        // loaded after it.
        {"left Y = 300", 320, 240, 100, 300, 100, 100},
        {"zero width", 0, 240, 100, 100, 100, 100},
        {"zero height", 320, 0, 100, 100, 100, 100},
        {"negative size", -5, -5, 1, 1, 1, 1},
        {"smallest size", Int32Min, Int32Min, 1, 1, 1, 1},
        {"smallest aims", 320, 240, Int32Min, Int32Min, Int32Min, Int32Min},
        {"largest aims", 320, 240, Int32Max, Int32Max, Int32Max, Int32Max},
        // With no limit from the frame size the store's own edge bounds it.
        {"largest size, largest aims", Int32Max, Int32Max, Int32Max, Int32Max, Int32Max,
         Int32Max},
        {"largest size, left aim beyond the store", Int32Max, Int32Max, 2049, 1, 100, 100},
        {"largest size, left aim above the store", Int32Max, Int32Max, 1, 1537, 100, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DifferenceGrid grid =
            ComputeDifferences(Left(), Right(), c.frameWidth, c.frameHeight, c.leftX,
                               c.leftY, c.rightX, c.rightY);
        EXPECT_EQ(MaskOf(grid), AllOutside);
    }
}

TEST_F(Differences, FrameSizesBeyondTheStoreReadOnlyInsideIt)
{
    // The top right corner of the store as the right aim, under frame sizes
    // the loader never sets: the pixels past the store count as outside.
    const Mask topRight = {".......", ".......", ".......", "####...",
                           "####...", "####...", "####..."};
    for (const std::int32_t size : {SampleStore::Width + 1, 100000, Int32Max}) {
        SCOPED_TRACE(size);
        const DifferenceGrid grid =
            ComputeDifferences(Left(), Right(), size, size, 1, 1, SampleStore::Width,
                               SampleStore::Height);
        EXPECT_EQ(MaskOf(grid), Joined(topRight));
    }
}

TEST_F(Differences, OneByOneFrameComputesOnlyTheCentre)
{
    SetPixel(Left(), 1, 1, {9, 0, 0});
    const DifferenceGrid grid = ComputeDifferences(Left(), Right(), 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(MaskOf(grid), Joined({".......", ".......", ".......", "...#...", ".......",
                                    ".......", "......."}));
    EXPECT_EQ(grid[3][3], 9);
}

TEST_F(Differences, ExtremeSamplesDoNotOverflow)
{
    SetPixel(Left(), 1, 1, {Int32Min, Int32Min, 0});
    SetPixel(Right(), 1, 1, {Int32Max, 0, 0});
    EXPECT_EQ(PixelDifference(Left(), Right(), 1, 1, 0, 0, 0, 0), Int32Max);
}

TEST_F(Differences, TextBeforeAnyLoad)
{
    // Black stores at 320 x 240, the left aim clicked inside, the right aim at
    // its default top-left pixel (1, 240).
    const std::string text = FormatDifferences(ComputeDifferences(
        Left(), Right(), StartWidth, StartHeight, 101, 140, 1, StartHeight));
    const std::string outsideLine = "768\t768\t768\t768\t768\t768\t768\t\r\n";
    const std::string edgeLine = "768\t768\t768\t0\t0\t0\t0\t\r\n";
    EXPECT_EQ(text, outsideLine + outsideLine + outsideLine + edgeLine + edgeLine +
                        edgeLine + edgeLine);
    EXPECT_EQ(text.size(), 178U);
}

TEST_F(Differences, TextOnlyLeftFrameLoaded)
{
    // The right store holds zeros, so every computed cell is the channel sum
    // of the left aim pixel.
    SetPixel(Left(), 2, 243, {12, 100, 5});
    const std::string text =
        FormatDifferences(ComputeDifferences(Left(), Right(), 4, 243, 2, 243, 1, 240));
    const std::string line = "768\t768\t768\t117\t117\t117\t117\t\r\n";
    EXPECT_EQ(text, line + line + line + line + line + line + line);
}

TEST(FormatDifferences, WritesEveryNumberWithATabAndEveryLineWithCrLf)
{
    DifferenceGrid grid{};
    EXPECT_EQ(FormatDifferences(grid).size(), 112U);

    for (auto &row : grid)
        row.fill(OutsideDifference);
    EXPECT_EQ(FormatDifferences(grid).size(), 210U);

    grid[0] = {0, 5, 40, 765, 768, 1000, 2147483647};
    grid[6][6] = 3;
    const std::string outsideLine = "768\t768\t768\t768\t768\t768\t768\t\r\n";
    EXPECT_EQ(FormatDifferences(grid),
              "0\t5\t40\t765\t768\t1000\t2147483647\t\r\n" + outsideLine + outsideLine +
                  outsideLine + outsideLine + outsideLine +
                  "768\t768\t768\t768\t768\t768\t3\t\r\n");
}

} // namespace
} // namespace stereoaim
