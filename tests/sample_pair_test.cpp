// The sample stereo pair that the build writes: two bitmaps the program
// reads, whose pixels correspond as the notes beside them say.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "frames/FrameReader.h"
#include "matching/Differences.h"
#include "support/BmpBuilder.h"
#include "support/SamplePairNotes.h"

namespace stereoaim::testing {
namespace {

const std::string Folder = STEREOAIM_SAMPLES;
constexpr int Width = 640;
constexpr int Height = 480;

std::uint32_t LittleEndian(const std::vector<std::uint8_t> &bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes.at(at + std::size_t(i));
    return value;
}

// Both frames loaded once for the whole suite, as the window would load them.
class SamplePairTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        left = std::make_unique<SampleStore>();
        right = std::make_unique<SampleStore>();
        for (auto [name, store] : {std::pair{"/left.bmp", left.get()}, {"/right.bmp", right.get()}}) {
            const FrameResult result = ReadFrameFile(Folder + name, *store, 2048, 1536);
            ASSERT_TRUE(result.Loaded()) << name << ": " << FaultText(result);
            EXPECT_FALSE(result.cutOff) << name;
            EXPECT_EQ(result.width, Width) << name;
            EXPECT_EQ(result.height, Height) << name;
        }
        const auto read = ReadSamplePairNotes(Folder + "/disparity.txt");
        ASSERT_TRUE(read.has_value()) << "the notes state both disparities and the shape";
        notes = *read;
    }
    static void TearDownTestSuite()
    {
        left.reset();
        right.reset();
    }

    // Pixel (X, Y) of each frame, both from 1, Y from the bottom.
    static bool Same(int leftX, int rightX, int Y)
    {
        for (int c = 0; c < SampleStore::Channels; ++c)
            if (left->At(leftX - 1, Y - 1, c) != right->At(rightX - 1, Y - 1, c))
                return false;
        return true;
    }
    // A background point of the left frame that the shape covers in the
    // right frame: the shape shows where the background point would be.
    static bool Hidden(int X, int Y)
    {
        return !notes.InShape(X, Y) &&
               notes.InShape(X - notes.backgroundDisparity + notes.shapeDisparity, Y);
    }

    static inline std::unique_ptr<SampleStore> left;
    static inline std::unique_ptr<SampleStore> right;
    static inline SamplePairNotes notes;
};

TEST_F(SamplePairTest, FramesAreUncompressedBottomUp24BitBitmaps)
{
    for (const char *name : {"/left.bmp", "/right.bmp"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = ReadFileBytes(Folder + name);
        ASSERT_EQ(bytes.size(), 54U + 640U * 3U * 480U);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(LittleEndian(bytes, 2, 4), bytes.size());
        EXPECT_EQ(LittleEndian(bytes, 10, 4), 54U) << "pixel data offset";
        EXPECT_EQ(LittleEndian(bytes, 14, 4), 40U) << "information header size";
        EXPECT_EQ(LittleEndian(bytes, 18, 4), 640U);
        EXPECT_EQ(LittleEndian(bytes, 22, 4), 480U) << "positive: bottom row first";
        EXPECT_EQ(LittleEndian(bytes, 28, 2), 24U);
        EXPECT_EQ(LittleEndian(bytes, 30, 4), 0U) << "no compression";
    }
}

TEST_F(SamplePairTest, NotesStateANearerShapeInsideTheFrame)
{
    EXPECT_GT(notes.backgroundDisparity, 0);
    EXPECT_GT(notes.shapeDisparity, notes.backgroundDisparity);
    EXPECT_GT(notes.shapeLeft - notes.shapeDisparity, 3);
    EXPECT_LT(notes.shapeLeft + 6, notes.shapeRight);
    EXPECT_LE(notes.shapeRight, Width);
    EXPECT_GE(notes.shapeBottom, 1);
    EXPECT_LT(notes.shapeBottom + 6, notes.shapeTop);
    EXPECT_LE(notes.shapeTop, Height);
}

// Every left pixel with a counterpart is found at (X - d, Y) on the right,
// d the disparity of its surface.  Where the shape hides the background on
// the right, the background's counterpart is really gone, which puts the
// shape's left edge in the right frame where the notes say.
TEST_F(SamplePairTest, EveryLeftPixelIsOnTheRightShiftedByItsDisparity)
{
    int matched = 0;
    for (int Y = 1; Y <= Height; ++Y) {
        for (int X = 1; X <= Width; ++X) {
            if (Hidden(X, Y)) {
                ASSERT_FALSE(Same(X, X - notes.backgroundDisparity, Y))
                    << "hidden (" << X << ", " << Y << ") shows on the right";
                continue;
            }
            const int d = notes.InShape(X, Y) ? notes.shapeDisparity : notes.backgroundDisparity;
            if (X - d < 1)
                continue;
            ASSERT_TRUE(Same(X, X - d, Y)) << "(" << X << ", " << Y << ") with d = " << d;
            ++matched;
        }
    }
    // Only the hidden points and the first columns of the left frame have
    // no counterpart.
    const int hiddenArea = (notes.shapeDisparity - notes.backgroundDisparity) *
                           (notes.shapeTop - notes.shapeBottom + 1);
    EXPECT_EQ(matched, Width * Height - hiddenArea - notes.backgroundDisparity * Height);
}

// What the README promises: aim a point on the left and its counterpart on
// the right, and the table's centre cell is its only 0.  Checked on a grid
// of points over both surfaces, each with a 7 x 7 neighbourhood inside the
// right frame.
TEST_F(SamplePairTest, TableAtTheCounterpartHasItsOnlyZeroInTheCentre)
{
    int checked = 0;
    for (int Y = 4; Y <= Height - 3; Y += 5) {
        for (int X = 1; X <= Width; X += 5) {
            const int d = notes.InShape(X, Y) ? notes.shapeDisparity : notes.backgroundDisparity;
            const int rightX = X - d;
            if (Hidden(X, Y) || rightX < 4 || rightX > Width - 3)
                continue;
            const DifferenceGrid grid =
                ComputeDifferences(*left, *right, Width, Height, X, Y, rightX, Y);
            int zeros = 0;
            for (const auto &row : grid)
                zeros += int(std::count(row.begin(), row.end(), 0));
            ASSERT_EQ(grid[3][3], 0) << "(" << X << ", " << Y << ")";
            ASSERT_EQ(zeros, 1) << "(" << X << ", " << Y << ")";
            ++checked;
        }
    }
    EXPECT_GT(checked, 10000);
}

} // namespace
} // namespace stereoaim::testing
