#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "frames/BitmapHeader.h"
#include "frames/ByteSource.h"
#include "frames/FrameReader.h"
#include "frames/LoadMemory.h"
#include "frames/PictureDecoder.h"
#include "frames/RowStore.h"
#include "frames/SampleStore.h"
#include "frames/ZeroedBlock.h"
#include "support/BmpBuilder.h"
#include "support/ResultPrinting.h"
#include "support/StoreProbe.h"

namespace stereoaim {
namespace {

using testing::BmpLayout;
using testing::Cut;
using testing::ChangedIn;
using testing::MakeBmp;
using testing::Mark;
using testing::Store;
using testing::Untouched;
using testing::PatternPixel;
using testing::PictureRoom;

// The limits given to most reads. The refusal table uses 2049 and 1537, one past each, and the
// largest FrameSizes entry equals them, so a change to these numbers has to be carried into both
// tables.
constexpr std::int32_t MaxWidth = 2048;
constexpr std::int32_t MaxHeight = 1536;

// Builds a new source for each call, so each read starts at the first byte. No decoder is passed,
// which is why a PNG or a 32-bit bitmap comes back from this helper as a refusal.
FrameResult Read(const std::vector<std::uint8_t> &bytes)
{
    MemoryByteSource source(bytes);
    return ReadFrame(source, Store(), MaxWidth, MaxHeight);
}

// Every sample of the region equals the colour that `pixel` gives, the
// pattern unless told (or -1 from sample index `cutAt` on, counting samples
// in file order), and the row and the column just outside the region are
// untouched.
void ExpectFrame(
    std::int32_t width, std::int32_t height, std::size_t cutAt = SIZE_MAX,
    const std::function<testing::Bgr(std::int32_t, std::int32_t)> &pixel = PatternPixel)
{
    // Counts each wrong sample but reports no more than five, so a frame that is wrong throughout
    // does not print millions of lines. The total is still checked after the loops.
    std::size_t mismatches = 0;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const testing::Bgr p = pixel(x, y);
            const std::uint8_t bytes[3] = {p.blue, p.green, p.red};
            for (std::int32_t c = 0; c < 3; ++c) {
                // Position of the sample in the file with padding left out, bottom row first. In a
                // frame 5 wide, x = 2, y = 0, c = 1 gives (0 * 5 + 2) * 3 + 1 = 7, so with cutAt 7
                // it is the first sample expected to be -1.
                const std::size_t order =
                    (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)) * 3 + static_cast<std::size_t>(c);
                const std::int32_t want = order < cutAt ? bytes[c] : -1;
                if (Store().At(x, y, c) != want && ++mismatches <= 5)
                    ADD_FAILURE() << "sample [" << x << "][" << y << "][" << c << "] is "
                                  << Store().At(x, y, c) << ", expected " << want;
            }
        }
    EXPECT_EQ(mismatches, 0u);
    // A frame as wide as the store has no column outside it, so there is nothing to look at.
    // Otherwise the loop runs to row `height` inclusive, which takes in the corner beyond the
    // frame, and stops at the store's last row.
    if (width < SampleStore::Width) {
        for (std::int32_t y = 0; y <= std::min(height, SampleStore::Height - 1); ++y)
            ASSERT_EQ(Store().At(width, y, 0), Untouched) << "column " << width << " row " << y;
    }
    if (height < SampleStore::Height) {
        for (std::int32_t x = 0; x <= std::min(width, SampleStore::Width - 1); ++x)
            ASSERT_EQ(Store().At(x, height, 2), Untouched) << "row " << height << " column " << x;
    }
}

// The plain cases, byte for byte against hand-made bytes: a 2 x 2 frame,
// 6 pixel bytes and 2 padding bytes a row, bottom row first, blue first.
TEST(FrameReader, PutsBottomRowFirstAndBlueFirst)
{
    // 54 bytes are the 14-byte file header and the 40-byte info header. The fields are
    // little-endian and the values set below are under 256, so writing the low byte of each is
    // enough: pixel offset at 10, header size at 14, width at 18, height at 22, planes at 26,
    // depth at 28.
    std::vector<std::uint8_t> file(54, 0);
    file[0] = 'B';
    file[1] = 'M';
    file[10] = 54;
    file[14] = 40;
    file[18] = 2;
    file[22] = 2;
    file[26] = 1;
    file[28] = 24;
    const std::vector<std::uint8_t> rows = {
        10, 11, 12, 20, 21, 22, 0xEE, 0xEE, // bottom row: left pixel, right pixel
        30, 31, 32, 40, 41, 42, 0xEE, 0xEE, // top row
    };
    file.insert(file.end(), rows.begin(), rows.end());
    // One row and one column more than the frame, so a sample written just outside the 2 x 2
    // region is counted by ChangedIn.
    Mark(3, 3);

    const FrameResult result = Read(file);

    ASSERT_TRUE(result.Loaded()) << FaultText(result);
    EXPECT_EQ(result.width, 2);
    EXPECT_EQ(result.height, 2);
    EXPECT_FALSE(result.cutOff);
    // Indexed by column first, then by row from the bottom: want[0][1] is the left pixel of the
    // top row, 30, 31, 32.
    const std::int32_t want[2][2][3] = {{{10, 11, 12}, {30, 31, 32}}, {{20, 21, 22}, {40, 41, 42}}};
    for (std::int32_t x = 0; x < 2; ++x)
        for (std::int32_t y = 0; y < 2; ++y)
            for (std::int32_t c = 0; c < 3; ++c)
                EXPECT_EQ(Store().At(x, y, c), want[x][y][c]) << x << "," << y << "," << c;
    // 2 x 2 pixels of 3 samples make 12. A higher count would mean that padding or a stray write
    // had landed in the margin.
    EXPECT_EQ(ChangedIn(3, 3), 12u);
}

struct SizeCase {
    std::int32_t width;
    std::int32_t height;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SizeCase. Without it a failing case is shown as raw bytes.
void PrintTo(const SizeCase &c, std::ostream *os) { *os << c.width << " x " << c.height; }

// Holds no state; it gives the table and the TEST_P below a common name to meet under.
class FrameSizes : public ::testing::TestWithParam<SizeCase> {};

// Padding of 0 to 3 bytes a row (widths 4, 1, 2, 3 mod 4), one row, one
// column, the largest frame, and sizes that cross the reader's row blocks.
INSTANTIATE_TEST_SUITE_P(Table, FrameSizes,
                         ::testing::Values(SizeCase{1, 1}, SizeCase{3, 2}, SizeCase{4, 2},
                                           SizeCase{5, 3}, SizeCase{6, 5}, SizeCase{1, 300},
                                           SizeCase{1366, 1}, SizeCase{640, 480},
                                           SizeCase{7, 257}, SizeCase{2048, 1536}),
                         [](const auto &info) {
                             // GoogleTest does not accept spaces in a test name and needs the
                             // names to be unique, so this joins the sizes with "x" instead of
                             // reusing PrintTo's form.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST_P(FrameSizes, ReadsEverySampleAndNothingElse)
{
    const auto [width, height] = GetParam();
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    // Padding that is not zero stands out if it is taken for a sample.
    layout.padByte = 0xEE;
    // A frame as large as the store leaves no row or column outside to mark, so the margin is
    // capped at the store's shape.
    Mark(std::min(width + 1, SampleStore::Width), std::min(height + 1, SampleStore::Height));

    const FrameResult result = Read(MakeBmp(layout));

    ASSERT_TRUE(result.Loaded()) << FaultText(result);
    EXPECT_EQ(result.width, width);
    EXPECT_EQ(result.height, height);
    EXPECT_FALSE(result.cutOff);
    ExpectFrame(width, height);
}

// Rows of 3 and of 4 pixels both take 12 bytes: 9 of pixels and 3 of
// padding, or 12 of pixels.  The second row starts at byte 54 + 12 either
// way, and nothing is missing from a file of 54 + 2 x 12 bytes.
TEST(FrameReader, ThreeAndFourPixelRowsTakeTwelveBytes)
{
    for (const std::int32_t width : {3, 4}) {
        SCOPED_TRACE(std::to_string(width) + " pixels a row");
        // Cutting at 54 keeps the header and drops the pixels, which are then replaced by the
        // numbers 1 to 24. Each sample therefore tells which data byte it came from.
        std::vector<std::uint8_t> file = Cut(MakeBmp(BmpLayout{.width = width, .height = 2}), 54);
        for (std::uint8_t byte = 1; byte <= 24; ++byte)
            file.push_back(byte);
        Mark(5, 3);
        const FrameResult result = Read(file);
        ASSERT_TRUE(result.Loaded()) << FaultText(result);
        EXPECT_FALSE(result.cutOff);
        // The second row starts after 12 bytes, so its first sample is byte 13 for both widths.
        // The last sample of the bottom row is 9 or 12, and that of the second row 21 or 24.
        EXPECT_EQ(Store().At(0, 1, 0), 13);
        EXPECT_EQ(Store().At(width - 1, 0, 2), 3 * width);
        EXPECT_EQ(Store().At(width - 1, 1, 2), 12 + 3 * width);
        EXPECT_EQ(ChangedIn(5, 3), static_cast<std::size_t>(width) * 2 * 3);
    }
}

TEST(FrameReader, ASmallerFrameLeavesTheRestOfTheStore)
{
    BmpLayout large;
    large.width = 9;
    large.height = 8;
    large.pixel = [](std::int32_t, std::int32_t) { return testing::Bgr{200, 201, 202}; };
    Mark(10, 9);
    ASSERT_TRUE(Read(MakeBmp(large)).Loaded());

    // The store is not marked again between the two reads, because the test needs the large frame
    // to be still there when the small one is laid over its corner.
    BmpLayout small;
    small.width = 3;
    small.height = 2;
    ASSERT_TRUE(Read(MakeBmp(small)).Loaded());

    for (std::int32_t x = 0; x < 9; ++x)
        for (std::int32_t y = 0; y < 8; ++y) {
            const bool inside = x < 3 && y < 2;
            const testing::Bgr p = inside ? PatternPixel(x, y) : testing::Bgr{200, 201, 202};
            ASSERT_EQ(Store().At(x, y, 0), p.blue) << x << "," << y;
            ASSERT_EQ(Store().At(x, y, 2), p.red) << x << "," << y;
        }
}

// One file size the reader has to refuse, with the fault it must give. Where a size breaks two
// rules, the expected fault shows which rule is applied first.
struct RefusalCase {
    const char *name;
    std::int32_t width;
    std::int32_t height;
    FrameFault fault;
    // A refusal still reports the width as the file has it, sign included: -3 stays -3.
    std::int32_t reportedWidth;
};

void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// The limits are inclusive; the width is judged before the height, and an
// oversized size before a non-positive one.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        RefusalCase{"Width2049", 2049, 1, FrameFault::TooWide, 2049},
        RefusalCase{"Height1537", 2048, 1537, FrameFault::TooHigh, 2048},
        RefusalCase{"Both", 2049, 1537, FrameFault::TooWide, 2049},
        RefusalCase{"WideBeforeTopDown", 3000, -4, FrameFault::TooWide, 3000},
        RefusalCase{"ZeroWidth", 0, 5, FrameFault::NonPositiveWidth, 0},
        RefusalCase{"NegativeWidth", -3, 5, FrameFault::NonPositiveWidth, -3},
        RefusalCase{"ZeroWidthBeforeHighFrame", 0, 2000, FrameFault::NonPositiveWidth, 0},
        RefusalCase{"ZeroHeight", 4, 0, FrameFault::NonPositiveHeight, 4},
        RefusalCase{"HighBeforeZero", 4, 1537, FrameFault::TooHigh, 4}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(Refusals, LeaveTheStoreAlone)
{
    const RefusalCase &c = GetParam();
    // Headers alone: the reader must refuse before it reads any pixel, and
    // must not write -1 for the pixels that are missing.
    BmpLayout layout;
    layout.width = c.width;
    layout.height = c.height;
    // A valid 1 x 1 header is patched afterwards, so the size fields can hold zero or negative
    // values without asking the builder for a bitmap of that size.
    std::vector<std::uint8_t> header =
        Cut(MakeBmp(BmpLayout{.width = 1, .height = 1}), 54);
    // Writes both sizes low byte first. The cast to unsigned comes before the shift so that
    // negative sizes give their two's complement bytes: -3 is 0xFFFFFFFD and becomes FD FF FF FF,
    // while 2049 becomes 01 08 00 00.
    for (std::size_t i = 0; i < 4; ++i) {
        header[18 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(c.width) >> (8 * i));
        header[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(c.height) >> (8 * i));
    }
    // Some bytes follow the header, so a reader that went on to the pixels would have both real
    // bytes to store and missing ones to replace by -1. Either would show in ChangedIn.
    header.resize(54 + 64, 0x33);
    Mark(40, 40);

    const FrameResult result = Read(header);

    EXPECT_EQ(result.fault, c.fault);
    EXPECT_EQ(result.width, c.reportedWidth);
    // Only the two faults about an oversized frame are silent; the non-positive sizes in the table
    // are not.
    EXPECT_EQ(IsSilent(result.fault),
              c.fault == FrameFault::TooWide || c.fault == FrameFault::TooHigh);
    EXPECT_EQ(ChangedIn(40, 40), 0u);
}

// Here the pixel data is complete, 6144 bytes for each of 1537 rows, so the height alone is the
// reason to refuse. The 1536 rows that would have fitted must not be stored either.
TEST(FrameReader, AWholeFrameTooHighLeavesTheStoreAlone)
{
    BmpLayout layout;
    layout.width = 2048;
    layout.height = 1537;
    Mark(2048, 1536);
    const FrameResult result = Read(MakeBmp(layout));
    EXPECT_EQ(result.fault, FrameFault::TooHigh);
    EXPECT_EQ(ChangedIn(2048, 1536), 0u);
}

TEST(FrameReader, SmallerLimitsAreHonouredAndLargerOnesCapped)
{
    BmpLayout layout;
    layout.width = 10;
    layout.height = 10;
    const std::vector<std::uint8_t> bytes = MakeBmp(layout);
    // Each read gets a source of its own over the same bytes, so the second does not begin where
    // the first stopped.
    MemoryByteSource narrow(bytes);
    EXPECT_EQ(ReadFrame(narrow, Store(), 9, 10).fault, FrameFault::TooWide);
    MemoryByteSource low(bytes);
    EXPECT_EQ(ReadFrame(low, Store(), 10, 9).fault, FrameFault::TooHigh);

    // Limits above the store's shape cannot let a frame outside it.
    layout.width = 2049;
    layout.height = 1;
    const std::vector<std::uint8_t> wide = MakeBmp(layout);
    MemoryByteSource source(wide);
    // Both limits would admit 2049 x 1, yet the answer is TooWide: the store's own width applies
    // when the caller's limit is larger.
    EXPECT_EQ(ReadFrame(source, Store(), 100000, 100000).fault, FrameFault::TooWide);
}

// A file cut inside the pixel data: the samples before the cut hold the
// file's bytes, every later one -1.  5 x 3 has rows of 15 bytes and 1 of
// padding: cuts at a row start, inside a pixel, inside the padding.
TEST(FrameReader, CutOffPixelDataReadsAsMinusOne)
{
    BmpLayout layout;
    layout.width = 5;
    layout.height = 3;
    const std::vector<std::uint8_t> whole = MakeBmp(layout);
    // Pairs a file length with the number of samples that survive it. The two differ once a cut
    // lies beyond the first row, since padding bytes count towards the length but hold no sample.
    struct CutCase {
        std::size_t length;   // bytes kept
        std::size_t samples;  // samples that still come from the file
    };
    // A row takes 16 bytes, 15 of samples and 1 of padding. Keeping 17 data bytes leaves one whole
    // row and the first byte of the next, so 16 samples; keeping 47 leaves 15 + 15 + 15 = 45
    // samples with just the last padding byte gone.
    for (const CutCase c : {CutCase{54, 0}, CutCase{55, 1}, CutCase{54 + 7, 7},
                            CutCase{54 + 15, 15}, CutCase{54 + 16, 15}, CutCase{54 + 17, 16},
                            CutCase{54 + 47, 45}}) {
        SCOPED_TRACE("kept " + std::to_string(c.length) + " bytes");
        Mark(6, 4);
        const FrameResult result = Read(Cut(whole, c.length));
        ASSERT_TRUE(result.Loaded()) << FaultText(result);
        EXPECT_TRUE(result.cutOff);
        ExpectFrame(5, 3, c.samples);
    }
    // Only the last padding byte missing: every sample is there.
    Mark(6, 4);
    const FrameResult result = Read(Cut(whole, whole.size() - 1));
    // cutOff speaks of the file's bytes and not of the samples: it is set although no sample had
    // to be replaced by -1.
    EXPECT_TRUE(result.cutOff);
    ExpectFrame(5, 3);
}

// Cut inside the header, a size field comes out negative (missing bytes
// count as -1) and the file is refused; cut after both sizes, the frame
// loads with every sample -1.
TEST(FrameReader, CutHeader)
{
    BmpLayout layout;
    layout.width = 3;
    layout.height = 2;
    const std::vector<std::uint8_t> whole = MakeBmp(layout);
    for (std::size_t length = 0; length < 54; ++length) {
        SCOPED_TRACE("kept " + std::to_string(length) + " bytes");
        Mark(4, 3);
        const FrameResult result = Read(Cut(whole, length));
        // The width is bytes 18 to 21, so below 22 its top byte is missing and counts as -1 *
        // 16777216. The three lower bytes add at most 16777215, so the sum stays negative whatever
        // they hold. The height, bytes 22 to 25, behaves alike.
        if (length < 22) {
            EXPECT_EQ(result.fault, FrameFault::NonPositiveWidth);
            EXPECT_LT(result.width, 0);
        } else if (length < 26) {
            EXPECT_EQ(result.fault, FrameFault::NonPositiveHeight);
            EXPECT_LT(result.height, 0);
        } else {
            ASSERT_TRUE(result.Loaded()) << FaultText(result);
            EXPECT_TRUE(result.cutOff);
            // A cut position of 0 makes ExpectFrame want -1 for each sample of the frame. Lengths
            // from 26 to 53 lack later fields such as the depth or the compression, and that alone
            // does not refuse the file.
            ExpectFrame(3, 2, 0);
            // A loaded frame does change the store, so the check for zero changes below is for the
            // refused lengths only.
            continue;
        }
        EXPECT_EQ(ChangedIn(4, 3), 0u);
    }
}

// A file of 21 bytes ends just before byte 21, the top byte of the width. Neither file starts with
// a bitmap signature, so the width is taken from its fixed place regardless.
TEST(FrameReader, ByteAtEndOfWidthFieldMissingGivesNegativeWidth)
{
    // 255 + 256 * 255 + 65536 * 255 - 16777216 = -1.
    std::vector<std::uint8_t> file(21, 0xFF);
    EXPECT_EQ(Read(file).width, -1);
    // With the three lower bytes at zero, the missing top byte is all that counts: 0 + 0 + 0 -
    // 16777216.
    file.assign(21, 0);
    EXPECT_EQ(Read(file).width, -16777216);
}

// Describes a bitmap whose pixels may start later than byte 54, and where the reader is expected
// to look for them.
struct OffsetCase {
    const char *name;
    std::uint32_t infoHeaderSize;
    std::uint32_t gap;
    // 64 bits wide, so that 0xFFFFFFF0 can be recorded as a real offset and still differ from the
    // marker -1.
    std::int64_t recordedOffset; // -1: the true one
    std::size_t dataAt;          // where the reader must take the pixels
};

void PrintTo(const OffsetCase &c, std::ostream *os) { *os << c.name; }

class PixelOffsets : public ::testing::TestWithParam<OffsetCase> {};

// The true offsets are 14 bytes of file header plus the info header plus the gap: 14 + 108 = 122
// and 14 + 40 + 1024 = 1078. The last four entries record an offset that lies inside the 54 header
// bytes or past the end of the file; the reader falls back to 54 for them. 0xFFFFFFF0 would also
// turn into -16 if it were held in a signed 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Table, PixelOffsets,
    ::testing::Values(
        OffsetCase{"V4Header", 108, 0, -1, 122}, OffsetCase{"V5Header", 124, 0, -1, 138},
        OffsetCase{"Palette", 40, 1024, -1, 1078},
        // A gap larger than the pixel data itself.
        OffsetCase{"FarOffset", 40, 5000, -1, 5054},
        OffsetCase{"OffsetBelow54", 40, 0, 26, 54}, OffsetCase{"OffsetZero", 40, 0, 0, 54},
        OffsetCase{"OffsetBeyondFile", 40, 0, 100000, 54},
        OffsetCase{"OffsetNearTop", 40, 0, 0xFFFFFFF0, 54}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(PixelOffsets, AreHonouredInsideTheFileOnly)
{
    const OffsetCase &c = GetParam();
    // The bytes from 54 on are the pattern as a frame of its own would hold
    // it when the offset is ignored; the bytes at the offset are the pattern
    // when it is honoured.  The two differ, so the test tells which was read.
    BmpLayout layout;
    layout.width = 6;
    layout.height = 4;
    layout.infoHeaderSize = c.infoHeaderSize;
    layout.gap = c.gap;
    layout.recordedOffset = c.recordedOffset;
    const std::vector<std::uint8_t> bytes = MakeBmp(layout);
    // Checks the builder against the table first, so a mistake in the test's own file is not taken
    // for one in the reader.
    ASSERT_EQ(PixelDataOffset(layout), c.dataAt);
    Mark(7, 5);
    const FrameResult result = Read(bytes);
    ASSERT_TRUE(result.Loaded()) << FaultText(result);
    // The bytes of a long header, palette or gap are skipped without being counted as missing
    // pixel data.
    EXPECT_FALSE(result.cutOff);
    ExpectFrame(6, 4);
}

TEST(FrameReader, OffsetAtTheVeryEndOfTheFileIsIgnored)
{
    BmpLayout layout;
    layout.width = 2;
    layout.height = 2;
    std::vector<std::uint8_t> bytes = MakeBmp(layout);
    // The boundary of the offset check. Two rows of 8 bytes after the header make the file 70
    // bytes long, so offset 70 counts as outside and the pixels are taken from 54. The size is
    // below 256, so one byte holds it.
    bytes[10] = static_cast<std::uint8_t>(bytes.size()); // 70: no byte there
    Mark(3, 3);
    ASSERT_TRUE(Read(bytes).Loaded());
    ExpectFrame(2, 2);
}

TEST(FrameReader, DataCutAfterAnOffsetReadsAsMinusOne)
{
    BmpLayout layout;
    layout.width = 2;
    layout.height = 2;
    layout.infoHeaderSize = 124;
    // The pixels start at 14 + 124 = 138. The four bytes kept after that are the first pixel and
    // one sample of the second, so the other 8 of the 12 samples must be -1.
    const std::vector<std::uint8_t> bytes = Cut(MakeBmp(layout), 138 + 4);
    Mark(3, 3);
    const FrameResult result = Read(bytes);
    ASSERT_TRUE(result.Loaded());
    EXPECT_TRUE(result.cutOff);
    ExpectFrame(2, 2, 4);
}

TEST(FrameReader, OffsetCountsOnlyInABitmap)
{
    BmpLayout layout;
    layout.width = 2;
    layout.height = 2;
    std::vector<std::uint8_t> bytes = MakeBmp(layout);
    // Breaks the signature but leaves the size fields in place, so the file is read as a frame at
    // the fixed positions. Honouring offset 60 would start the pixels 6 bytes late and run out of
    // data, which ExpectFrame would notice.
    bytes[0] = 'X';
    bytes[10] = 60; // inside the file, but the file does not say it is a bitmap
    Mark(3, 3);
    ASSERT_TRUE(Read(bytes).Loaded());
    ExpectFrame(2, 2);
}

// One file and how the reader must classify it when it has no decoder.
struct FormatCase {
    const char *name;
    // The bytes of the whole file, not just of its start: the test hands them to Read as they are.
    std::vector<std::uint8_t> head;
    FrameFault fault;
    PictureFormat format;
    // Last and with a default, so entries whose fault carries no further detail can leave it out.
    FaultDetail detail = FaultDetail::None;
};

std::vector<std::uint8_t> WithHead(std::vector<std::uint8_t> head)
{
    // The rest is a valid 2 x 2 frame, so only the head can cause a refusal.
    std::vector<std::uint8_t> bytes = MakeBmp(BmpLayout{.width = 2, .height = 2});
    // Overwrites in place and does not change the length, so the head must not be longer than the
    // 70-byte file. Heads of up to six bytes reach the signature and the size of the file, but not
    // the pixel offset at byte 10.
    std::copy(head.begin(), head.end(), bytes.begin());
    return bytes;
}

// Makes a 2 x 2 bitmap that claims the given depth and compression. The claim is written into the
// header only; the pixel data stays as the builder laid it out, so a depth of 8 sits over 32-bit
// pixels.
std::vector<std::uint8_t> BitmapWith(std::uint16_t bits, std::uint32_t compression,
                                     std::uint32_t info = 40)
{
    BmpLayout layout;
    layout.width = 2;
    layout.height = 2;
    // The builder is asked for 24 or 32 bits only; other depths are patched in below.
    layout.bitsPerPixel = bits == 24 ? 24 : 32;
    layout.compression = compression;
    layout.infoHeaderSize = info;
    std::vector<std::uint8_t> bytes = MakeBmp(layout);
    // A 12-byte core header ends at byte 14 + 12 = 26, so bytes 28 and 29 already belong to the
    // pixels and must not be overwritten with the depth.
    if (info != 12) {
        bytes[28] = static_cast<std::uint8_t>(bits);
        bytes[29] = static_cast<std::uint8_t>(bits >> 8);
    }
    return bytes;
}

void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }

class Formats : public ::testing::TestWithParam<FormatCase> {};

// Each bitmap refused for its content has one thing out of the ordinary, so the expected detail is
// unambiguous: the depth cases have compression 0, and the compression cases have 24 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, Formats,
    ::testing::Values(
        FormatCase{"Png", testing::PngSignatureFile(), FrameFault::OtherFormat, PictureFormat::Png},
        FormatCase{"Jpeg", WithHead({0xFF, 0xD8, 0xFF, 0xE0}), FrameFault::OtherFormat,
                   PictureFormat::Jpeg},
        FormatCase{"Gif", WithHead({'G', 'I', 'F', '8', '9', 'a'}), FrameFault::OtherFormat,
                   PictureFormat::Gif},
        FormatCase{"TiffIntel", WithHead({'I', 'I', 42, 0}), FrameFault::OtherFormat,
                   PictureFormat::Tiff},
        FormatCase{"TiffMotorola", WithHead({'M', 'M', 0, 42}), FrameFault::OtherFormat,
                   PictureFormat::Tiff},
        FormatCase{"Ppm", WithHead({'P', '6', '\n'}), FrameFault::OtherFormat, PictureFormat::Pnm},
        FormatCase{"Pgm", WithHead({'P', '5', ' '}), FrameFault::OtherFormat, PictureFormat::Pnm},
        FormatCase{"Bits32", BitmapWith(32, 0), FrameFault::UnsupportedBitmap, PictureFormat::Bmp,
                   FaultDetail::BitsPerPixel},
        FormatCase{"Bits8", BitmapWith(8, 0), FrameFault::UnsupportedBitmap, PictureFormat::Bmp,
                   FaultDetail::BitsPerPixel},
        FormatCase{"Rle8", BitmapWith(24, 1), FrameFault::UnsupportedBitmap, PictureFormat::Bmp,
                   FaultDetail::Compression},
        FormatCase{"Bitfields", BitmapWith(24, 3), FrameFault::UnsupportedBitmap,
                   PictureFormat::Bmp, FaultDetail::Compression},
        FormatCase{"CoreHeader", BitmapWith(24, 0, 12), FrameFault::UnsupportedBitmap,
                   PictureFormat::Bmp, FaultDetail::HeaderWithoutDepth},
        // Near misses of a signature are frames like any other.
        FormatCase{"NotPnm", WithHead({'P', '6', 'x'}), FrameFault::None, PictureFormat::Unknown},
        FormatCase{"NotGif", WithHead({'G', 'I', 'F', '8', '8', 'a'}), FrameFault::None,
                   PictureFormat::Unknown},
        FormatCase{"Headerless", WithHead({0, 0}), FrameFault::None, PictureFormat::Unknown}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(Formats, AreToldByTheirFirstBytes)
{
    const FormatCase &c = GetParam();
    Mark(3, 3);
    const FrameResult result = Read(c.head);
    // With no decoder to turn to, a recognised picture format is a refusal, but the result still
    // names the format. A file with an unknown signature is no fault in itself: it is read as a
    // frame by the fixed positions.
    EXPECT_EQ(result.fault, c.fault) << FaultText(result);
    EXPECT_EQ(result.detail, c.detail) << FaultText(result);
    EXPECT_EQ(result.format, c.format);
    if (c.fault == FrameFault::None)
        ExpectFrame(2, 2);
    else
        EXPECT_EQ(ChangedIn(3, 3), 0u);
}

// A read error is treated unlike an early end of the file: missing bytes become -1 and the frame
// loads, whereas an error refuses the file. Even an error on the last byte must leave no sample
// changed, so the reader may not store rows before it has the data complete.
TEST(FrameReader, ReadErrorLeavesTheStoreAlone)
{
    BmpLayout layout;
    layout.width = 300;
    layout.height = 200;
    const std::vector<std::uint8_t> bytes = MakeBmp(layout);
    // Fails before the first byte, inside the width field, at the first pixel, halfway and one
    // byte before the end. For 300 x 200 the file has 54 + 900 * 200 = 180054 bytes.
    for (const std::size_t failAt : {std::size_t{0}, std::size_t{20}, std::size_t{54},
                                     bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE("failing after " + std::to_string(failAt) + " bytes");
        Mark(301, 201);
        MemoryByteSource source(bytes);
        source.FailAfter(failAt, EIO);
        const FrameResult result = ReadFrame(source, Store(), MaxWidth, MaxHeight);
        EXPECT_EQ(result.fault, FrameFault::ReadError);
        EXPECT_EQ(result.error, EIO);
        EXPECT_EQ(ChangedIn(301, 201), 0u);
    }
}

TEST(FrameFile, ReadsLikeMemory)
{
    BmpLayout layout;
    layout.width = 123;
    layout.height = 45;
    // With the longer header the pixels start at 138, so reading from a file has to follow the
    // recorded offset too.
    layout.infoHeaderSize = 124;
    const testing::TempFile file(MakeBmp(layout));
    Mark(124, 46);
    const FrameResult result = ReadFrameFile(file.Path(), Store(), MaxWidth, MaxHeight);
    ASSERT_TRUE(result.Loaded()) << FaultText(result);
    ExpectFrame(123, 45);
}

// Pixels made only of the bytes that a file opened as text on Windows
// would not give as they are: CR LF would read as LF, and 0x1A as the end of
// the file.
testing::Bgr TextModeBytes(std::int32_t x, std::int32_t y)
{
    constexpr std::uint8_t bytes[] = {0x0D, 0x0A, 0x1A};
    // Steps through the three bytes in a cycle. Pixel (0, 0) gets 0D 0A 0D, which contains a CR LF
    // pair, and (1, 0) gets 0A 1A 0A. The sums must not be negative, since a negative remainder
    // would index far outside the array; coordinates start at 0, so they are not.
    const auto at = [&](std::int32_t i) { return bytes[static_cast<std::size_t>(i % 3)]; };
    return {at(x + y), at(x + y + 1), at(x + 2 * y)};
}

TEST(FrameFile, LineEndAndEndOfFileBytesReadAsThemselves)
{
    BmpLayout layout;
    layout.width = 21;
    layout.height = 11;
    // A row is 63 bytes of pixels and 1 of padding, so this puts the end-of-file byte at the end
    // of each row as well.
    layout.padByte = 0x1A;
    layout.pixel = TextModeBytes;
    const testing::TempFile file(MakeBmp(layout));
    Mark(22, 12);
    const FrameResult result = ReadFrameFile(file.Path(), Store(), MaxWidth, MaxHeight);
    ASSERT_TRUE(result.Loaded()) << FaultText(result);
    // Text mode would shorten the data by dropping bytes or stopping early, and that would show as
    // a cut file.
    EXPECT_FALSE(result.cutOff);
    ExpectFrame(21, 11, SIZE_MAX, TextModeBytes);
}

// Names as the window hands them over, in UTF-8, whatever the system's own
// encoding of names.
TEST(FrameFile, NamesInAnyScriptOpen)
{
    BmpLayout layout;
    layout.width = 5;
    layout.height = 3;
    // Cyrillic, Greek, Chinese characters, and then all three in one name, so a conversion through
    // an encoding for a single script cannot carry them all. The literals are UTF-8 only if the
    // compiler takes both its source and its execution character set as UTF-8.
    for (const char *name : {"левый кадр.bmp", "θέα.bmp", "左眼.bmp", "кадр θ 左.bmp"}) {
        SCOPED_TRACE(name);
        const testing::TempFile file(MakeBmp(layout), std::string("-") + name);
        Mark(6, 4);
        const FrameResult result = ReadFrameFile(file.Path(), Store(), MaxWidth, MaxHeight);
        ASSERT_TRUE(result.Loaded()) << FaultText(result);
        ExpectFrame(5, 3);
    }
}

TEST(FrameFile, FailuresToOpenAreExplainedAlikeEverywhere)
{
    FrameResult missing = ReadFrameFile("/nonexistent-dir/frame.bmp", Store(), MaxWidth, MaxHeight);
    EXPECT_EQ(missing.fault, FrameFault::OpenError);
    EXPECT_EQ(missing.error, ENOENT);
    // The exact wording is compared, so a change to the message has to be made in this test as
    // well.
    EXPECT_EQ(FaultText(missing), "не удалось открыть файл: файл не найден");

    // POSIX systems open a folder for reading and Windows refuses it as if
    // reading were forbidden; either way it is a folder.
    const std::string folder = testing::NameOf(std::filesystem::temp_directory_path());
    FrameResult folderResult = ReadFrameFile(folder, Store(), MaxWidth, MaxHeight);
    // On POSIX the open succeeds and the first read is what fails with EISDIR. The result must
    // still be an OpenError and not a ReadError, so that the message is the same on each system.
    EXPECT_EQ(folderResult.fault, FrameFault::OpenError);
    EXPECT_EQ(folderResult.error, EISDIR);
    EXPECT_EQ(FaultText(folderResult), "не удалось открыть файл: это папка, а не файл");
}

TEST(FrameFile, SourceDeliversTheSameBytesHoweverItIsAsked)
{
    // The product alone repeats after 256 bytes, so a block delivered from the wrong place could
    // look right. Adding i >> 9 raises the values by one every 512 bytes and makes such a shift
    // visible.
    std::vector<std::uint8_t> bytes(200000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
    const testing::TempFile file(bytes);
    FileByteSource source(file.Path());
    ASSERT_TRUE(source.IsOpen());
    std::vector<std::uint8_t> read;
    std::size_t i = 0;
    for (;;) {
        // Small and large requests mixed, so both the buffer and the direct
        // reads are crossed.
        const std::size_t want = (i++ % 3 == 2) ? 70000 : 1 + i * 977 % 5000;
        std::vector<std::uint8_t> chunk(want);
        const std::size_t got = source.Read(chunk);
        read.insert(read.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        // A short count is taken as the end of the file, so Read has to fill a request whenever
        // enough bytes remain. A source that returned a partial chunk in the middle would end the
        // loop early and fail the comparison below.
        if (got < want)
            break;
    }
    EXPECT_FALSE(source.Failed());
    EXPECT_EQ(read, bytes);
    std::uint8_t more[4];
    // Asking again after the end gives 0 bytes each time and is not an error.
    EXPECT_EQ(source.Read(more), 0u);
}

TEST(FaultText, EveryFaultHasItsOwnReason)
{
    std::vector<std::string> texts;
    // Spelled out by hand without None, whose text is empty. A new fault has to be added to this
    // list, or its text goes unchecked.
    for (const FrameFault fault :
         {FrameFault::TooWide, FrameFault::TooHigh, FrameFault::NonPositiveWidth,
          FrameFault::NonPositiveHeight, FrameFault::OtherFormat, FrameFault::UnsupportedBitmap,
          FrameFault::OpenError, FrameFault::ReadError, FrameFault::CutOff, FrameFault::Malformed,
          FrameFault::Undecodable, FrameFault::Damaged, FrameFault::FileTooLarge}) {
        FrameResult result;
        result.fault = fault;
        // Format and error are filled in for each fault, whether its text uses them or not, so the
        // texts must differ by the fault itself.
        result.format = PictureFormat::Png;
        result.error = EACCES;
        texts.push_back(FaultText(result));
        EXPECT_FALSE(texts.back().empty());
    }
    std::sort(texts.begin(), texts.end());
    // unique compares neighbours only, which is why the texts are sorted first. It returns the end
    // when it found no two alike.
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
    EXPECT_EQ(FaultText(FrameResult{}), "");
    FrameResult png;
    png.fault = FrameFault::OtherFormat;
    png.format = PictureFormat::Png;
    EXPECT_NE(FaultText(png).find("PNG"), std::string::npos);
    FrameResult jpeg;
    jpeg.fault = FrameFault::Damaged;
    jpeg.format = PictureFormat::Jpeg;
    EXPECT_EQ(FaultText(jpeg), "данные JPEG повреждены");
}

TEST(FaultText, EveryDetailHasItsOwnTextAfterTheReason)
{
    std::vector<std::string> texts;
    // GifStructure is the last detail.
    for (int d = 1; d <= static_cast<int>(FaultDetail::GifStructure); ++d) {
        FrameResult result;
        result.fault = FrameFault::Malformed;
        result.detail = static_cast<FaultDetail>(d);
        const std::string detail = DetailText(result.detail);
        EXPECT_FALSE(detail.empty()) << d;
        // The detail follows the reason after a colon and a space. With no detail, as checked at
        // the end, the reason stands alone without the colon.
        EXPECT_EQ(FaultText(result), "файл повреждён: " + detail);
        texts.push_back(detail);
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
    FrameResult plain;
    plain.fault = FrameFault::Malformed;
    EXPECT_EQ(FaultText(plain), "файл повреждён");
}

// --- storing rows ------------------------------------------------------------

struct RowsCase {
    const char *name;
    std::int32_t width;
    std::int32_t height;
    // Bytes from the start of one row to the start of the next. It is at least 3 * width and may
    // include padding: 16 for 5 pixels, 9 for an unpadded row of 3.
    std::size_t stride;
    bool topDown;
    std::size_t available; // SIZE_MAX: every row whole
};

void PrintTo(const RowsCase &c, std::ostream *os)
{
    *os << c.name;
}

// Two TEST_P bodies use this fixture, so each entry of the table is run through storing and
// through drawing alone.
class StoringRows : public ::testing::TestWithParam<RowsCase> {};

// Widths and heights on both sides of the 16 x 16 tiles the rows are stored
// in; whole tiles at a row's end, read a few bytes past the row where
// padding or another row follows and never past the data; and data cut in
// a tile's first row, in its middle, or before any byte.
INSTANTIATE_TEST_SUITE_P(
    Table, StoringRows,
    ::testing::Values(RowsCase{"OnePixel", 1, 1, 4, false, SIZE_MAX},
                      RowsCase{"PaddedBottomUp", 5, 3, 16, false, SIZE_MAX},
                      RowsCase{"TopDownUnpadded", 3, 2, 9, true, SIZE_MAX},
                      RowsCase{"TilesAndTails", 17, 33, 52, false, SIZE_MAX},
                      RowsCase{"TileAndTailUnpadded", 17, 16, 51, false, SIZE_MAX},
                      RowsCase{"WholeTilesTopDown", 32, 35, 96, true, SIZE_MAX},
                      RowsCase{"WholeTilesPadded", 48, 32, 148, false, SIZE_MAX},
                      RowsCase{"CutInSecondTileRow", 20, 40, 60, false, 60 * 17 + 7},
                      RowsCase{"CutMidTile", 32, 20, 96, true, 96 * 5 + 50},
                      RowsCase{"NothingThere", 4, 3, 12, false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(StoringRows, FillTheRegionAndDrawThePictureFromTheSameValues)
{
    const RowsCase &c = GetParam();
    // Allocated and filled in full even for the cut cases. The bytes past the cut hold ordinary
    // values, so reading them by mistake gives a sample other than -1.
    std::vector<std::uint8_t> data(c.stride * static_cast<std::size_t>(c.height));
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    // Turns SIZE_MAX into the real length of the data.
    const std::size_t available = std::min(c.available, data.size());
    const PixelRows rows{.data = data.data(),
                         .available = available,
                         .stride = c.stride,
                         .width = c.width,
                         .height = c.height,
                         .topDown = c.topDown};

    // A null picture asks for the samples alone. Both ways must give the same samples, so the same
    // checks run twice on a freshly marked store.
    for (const bool withPicture : {false, true}) {
        SCOPED_TRACE(withPicture ? "with the picture" : "samples alone");
        Mark(c.width + 1, c.height + 1);
        FramePixels picture = PictureRoom();
        StoreRows(rows, Store(), withPicture ? &picture : nullptr);

        std::size_t mismatches = 0;
        for (std::int32_t y = 0; y < c.height; ++y) {
            // Finds the row of the data that belongs to store row y, which counts from the bottom.
            // In top-down data of 20 rows, y = 14 is row 20 - 1 - 14 = 5.
            const std::size_t row = static_cast<std::size_t>(c.topDown ? c.height - 1 - y : y);
            for (std::int32_t x = 0; x < c.width; ++x) {
                std::int32_t want[3];
                for (std::size_t ch = 0; ch < 3; ++ch) {
                    const std::size_t at = row * c.stride + static_cast<std::size_t>(x) * 3 + ch;
                    want[ch] = at < available ? data[at] : -1;
                    if (Store().At(x, y, static_cast<std::int32_t>(ch)) != want[ch] &&
                        ++mismatches <= 5)
                        ADD_FAILURE() << "sample [" << x << "][" << y << "][" << ch << "]";
                }
                if (!withPicture)
                    continue;
                // The picture has its top row first and no padding, so store row y is picture row
                // height - 1 - y.
                const std::uint32_t shown =
                    picture.pixels[static_cast<std::size_t>(c.height - 1 - y) *
                                       static_cast<std::size_t>(c.width) +
                                   static_cast<std::size_t>(x)];
                // One missing sample is enough to draw the whole pixel in the opaque magenta
                // 0xFFFF00FF. Otherwise blue goes into the low byte: samples 10, 20, 30 give
                // 0xFF1E140A.
                const std::uint32_t expected =
                    want[0] < 0 || want[1] < 0 || want[2] < 0
                        ? 0xFFFF00FFu
                        : 0xFF000000u |
                              static_cast<std::uint32_t>(want[2] << 16 | want[1] << 8 | want[0]);
                if (shown != expected && ++mismatches <= 5)
                    ADD_FAILURE() << "picture pixel (" << x << ", " << y << ") from the bottom";
            }
        }
        EXPECT_EQ(mismatches, 0u);
        // Samples set to -1 count as changed too, so the count is that of the full region even for
        // cut data. This relies on -1 being different from the Untouched value.
        EXPECT_EQ(ChangedIn(c.width + 1, c.height + 1),
                  static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 3);
        if (withPicture) {
            EXPECT_EQ(picture.width, c.width);
            EXPECT_EQ(picture.height, c.height);
        }
    }
}

// Drawn alone, the picture is the one drawn beside the samples, pixel for
// pixel, and not a sample changes.
TEST_P(StoringRows, DrawAlonePixelForPixelAsBesideTheSamples)
{
    const RowsCase &c = GetParam();
    std::vector<std::uint8_t> data(c.stride * static_cast<std::size_t>(c.height));
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 13 + i / 97);
    const PixelRows rows{.data = data.data(),
                         .available = std::min(c.available, data.size()),
                         .stride = c.stride,
                         .width = c.width,
                         .height = c.height,
                         .topDown = c.topDown};
    FramePixels beside = PictureRoom();
    StoreRows(rows, Store(), &beside);
    // Copied out before PictureRoom is called again, so the comparison holds even if both pictures
    // were to use the same memory.
    const std::vector<std::uint32_t> expected(
        beside.pixels, beside.pixels + static_cast<std::size_t>(c.width) * c.height);

    // Wipes the samples that StoreRows has just written; after this, a single sample written by
    // DrawRows is counted.
    Mark(c.width + 1, c.height + 1);
    FramePixels alone = PictureRoom();
    DrawRows(rows, alone);
    EXPECT_EQ(alone.width, c.width);
    EXPECT_EQ(alone.height, c.height);
    EXPECT_EQ(std::vector<std::uint32_t>(alone.pixels, alone.pixels + expected.size()), expected);
    EXPECT_EQ(ChangedIn(c.width + 1, c.height + 1), 0u);
}

// A load into memory that defers the samples shows its picture at once and
// leaves the store as it was until the samples are stored; then the store
// holds what a load that stores at once gives.  A refusal leaves nothing
// to store, and a load stores what an earlier one left before it begins.
TEST(FrameReader, DeferredSamplesFollowThePicture)
{
    BmpLayout layout;
    layout.width = 37;
    layout.height = 21;
    // A row is 37 * 3 + 1 = 112 bytes. The cut leaves 15 of the 21 rows and 40 bytes of the next,
    // so the deferred path has to carry -1 samples as well.
    const std::vector<std::uint8_t> bytes = Cut(MakeBmp(layout), 54 + 112 * 15 + 40);
    Mark(38, 22);
    MemoryByteSource direct(bytes);
    FramePixels expected = PictureRoom();
    ASSERT_TRUE(ReadFrame(direct, Store(), MaxWidth, MaxHeight, nullptr, &expected).Loaded());
    // Takes the whole store, the marked margin included. The store is marked the same way before
    // the deferred load, so the two can be compared over their full length.
    const std::vector<std::int32_t> samples(Store().Data(), Store().Data() + SampleStore::Count);
    const std::vector<std::uint32_t> shown(expected.pixels, expected.pixels + 37 * 21);

    LoadMemory memory;
    memory.deferStore = true;
    Mark(38, 22);
    FramePixels picture = PictureRoom();
    MemoryByteSource deferred(bytes);
    ASSERT_TRUE(ReadFrame(deferred, Store(), MaxWidth, MaxHeight, nullptr, &picture, &memory).Loaded());
    EXPECT_EQ(std::vector<std::uint32_t>(picture.pixels, picture.pixels + 37 * 21), shown);
    // The picture is already complete at this point while the store is still as Mark left it;
    // StorePending is what writes the samples.
    EXPECT_EQ(ChangedIn(38, 22), 0u);
    ASSERT_TRUE(memory.Pending());
    memory.StorePending();
    EXPECT_FALSE(memory.Pending());
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), Store().Data()));

    Mark(38, 22);
    std::vector<std::uint8_t> tooWide = bytes;
    // Byte 19 is the second byte of the width, so this makes it 37 + 16 * 256 = 4133, above the
    // limit.
    tooWide[19] = 0x10;
    MemoryByteSource refused(tooWide);
    EXPECT_EQ(ReadFrame(refused, Store(), MaxWidth, MaxHeight, nullptr, &picture, &memory).fault,
              FrameFault::TooWide);
    EXPECT_FALSE(memory.Pending());
    EXPECT_EQ(ChangedIn(38, 22), 0u);

    MemoryByteSource first(bytes);
    // Leaves its samples waiting in memory on purpose; StorePending is not called for it.
    ASSERT_TRUE(ReadFrame(first, Store(), MaxWidth, MaxHeight, nullptr, &picture, &memory).Loaded());
    MemoryByteSource second(tooWide);
    // This read is refused, as above, but it stores the waiting samples of the first read before
    // it begins. The store was last marked before both reads, so finding the full frame in it
    // shows that this happened.
    ReadFrame(second, Store(), MaxWidth, MaxHeight, nullptr, &picture, &memory);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), Store().Data()));
}

// The picture of a load is the one the samples make, row for row; a refusal
// leaves the caller's picture alone.
TEST(FrameReader, DrawsThePictureOfTheSamplesItStores)
{
    BmpLayout layout;
    layout.width = 18;
    layout.height = 17;
    // A row is 18 * 3 + 2 = 56 bytes, and rows run from the bottom up, so the 10 bytes left of the
    // 17th row belong to the top of the picture.
    const std::vector<std::uint8_t> bytes = Cut(MakeBmp(layout), 54 + 56 * 16 + 10);
    MemoryByteSource source(bytes);
    FramePixels picture = PictureRoom();
    const FrameResult result = ReadFrame(source, Store(), MaxWidth, MaxHeight, nullptr, &picture);
    ASSERT_TRUE(result.Loaded()) << FaultText(result);
    ASSERT_EQ(picture.width, 18);
    ASSERT_EQ(picture.height, 17);
    // The top row is the first of the picture and was cut after 3 pixels
    // and a third.
    EXPECT_EQ(picture.pixels[0], PicturePixel(PatternPixel(0, 16).red, PatternPixel(0, 16).green,
                                              PatternPixel(0, 16).blue));
    // Just one of this pixel's three samples is in the file, so it is drawn as missing and not
    // with a partial colour.
    EXPECT_EQ(picture.pixels[3], MissingPixel);
    EXPECT_EQ(picture.pixels[17], MissingPixel);
    const testing::Bgr bottomRight = PatternPixel(17, 0);
    // The last pixel of the picture's last row is the bottom right one, x = 17 and y = 0 in the
    // store.
    EXPECT_EQ(picture.pixels[16 * 18 + 17],
              PicturePixel(bottomRight.red, bottomRight.green, bottomRight.blue));

    std::vector<std::uint8_t> tooWide = bytes;
    tooWide[19] = 0x10; // 4114 pixels wide
    MemoryByteSource refused(tooWide);
    EXPECT_EQ(ReadFrame(refused, Store(), MaxWidth, MaxHeight, nullptr, &picture).fault,
              FrameFault::TooWide);
    // The picture still has the size and the content of the load before, so a refusal must come
    // before anything is drawn.
    EXPECT_EQ(picture.width, 18);
    EXPECT_EQ(picture.pixels[3], MissingPixel);
}

// --- the memory of the stores -----------------------------------------------------

// Zeros on a cache line, every byte of them there to write, whatever the
// size: less than a page, a page and a byte, huge pages and a few bytes.
TEST(ZeroedBlock, IsZeroedAlignedAndWholeWhateverItsSize)
{
    for (const std::size_t bytes :
         {std::size_t{1}, std::size_t{4097}, (std::size_t{3} << 20) + 5}) {
        SCOPED_TRACE(bytes);
        // The const applies to the block and not to its memory: Data still gives a pointer that
        // can be written through.
        const ZeroedBlock block(bytes);
        auto *data = static_cast<unsigned char *>(block.Data());
        ASSERT_EQ(block.Size(), bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 64, 0u);
        EXPECT_TRUE(std::all_of(data, data + bytes, [](unsigned char b) { return b == 0; }));
        // Runs after the check for zeros and writes the full requested size, including the odd
        // bytes beyond the last whole page.
        std::fill(data, data + bytes, std::uint8_t{0xA5});
        EXPECT_EQ(data[bytes - 1], 0xA5);
    }
}

// --- the bitmap header ----------------------------------------------------------

TEST(BitmapHeader, EachVersionGivesItsFieldsAndACutFileOnlyTheWholeOnes)
{
    BmpLayout layout;
    layout.width = 300;
    // Given together with topDown. The parser has to hand the negative height on with its sign, as
    // that is how a bitmap says its top row comes first.
    layout.height = -20;
    layout.topDown = true;
    layout.infoHeaderSize = 124;
    layout.gap = 8;
    std::vector<std::uint8_t> v5 = MakeBmp(layout);
    const BitmapHeader whole = ParseBitmapHeader(v5);
    EXPECT_EQ(whole.fileSize, v5.size());
    EXPECT_EQ(whole.pixelOffset, 14u + 124 + 8);
    EXPECT_EQ(whole.infoSize, 124u);
    EXPECT_EQ(whole.width, 300);
    EXPECT_EQ(whole.height, -20);
    EXPECT_EQ(whole.planes, 1u);
    EXPECT_EQ(whole.bitsPerPixel, 24u);
    EXPECT_EQ(whole.compression, 0u);
    EXPECT_EQ(whole.xDensity, 2835);
    EXPECT_TRUE(whole.masks.has_value());

    // Cut inside the height: the fields before it are there, none after.
    const BitmapHeader cut = ParseBitmapHeader(std::span(v5).first(24));
    EXPECT_EQ(cut.width, 300);
    EXPECT_FALSE(cut.height.has_value());
    EXPECT_FALSE(cut.bitsPerPixel.has_value());
    // The size of the info header is bytes 14 to 17, and a file of 17 bytes lacks the last of
    // them.
    EXPECT_FALSE(ParseBitmapHeader(std::span(v5).first(17)).infoSize.has_value());

    // The OS/2 core header: 16-bit unsigned sizes, and no compression field,
    // whatever bytes follow it.
    std::vector<std::uint8_t> wideCore =
        Cut(MakeBmp(BmpLayout{.width = 2, .height = 3, .infoHeaderSize = 12}), 54);
    // In a core header the width is the two bytes at 18. 0x9C40 is 40000; read as a signed 16-bit
    // number it would be -25536.
    wideCore[18] = 0x40;
    wideCore[19] = 0x9C;
    const BitmapHeader os2 = ParseBitmapHeader(wideCore);
    EXPECT_TRUE(os2.IsCore());
    EXPECT_EQ(os2.width, 40000);
    EXPECT_EQ(os2.height, 3);
    EXPECT_EQ(os2.bitsPerPixel, 24u);
    EXPECT_FALSE(os2.compression.has_value());
    EXPECT_FALSE(os2.masks.has_value());

    // A 16-byte OS/2 2.x header reaches over the depth but not the compression.
    std::vector<std::uint8_t> short2 = v5;
    // The header now ends at 14 + 16 = 30. The depth at 28 and 29 just fits, while the compression
    // starts at 30 and counts as absent, although the file does have bytes there.
    short2[14] = 16;
    const BitmapHeader os2v2 = ParseBitmapHeader(short2);
    EXPECT_EQ(os2v2.bitsPerPixel, 24u);
    EXPECT_FALSE(os2v2.compression.has_value());
}

// --- files for a decoder ---------------------------------------------------

// Stands in for the platform's decoder: answers as told and counts calls.
class FakeDecoder final : public PictureDecoder {
public:
    DecodeStatus status = DecodeStatus::Decoded;
    DecodedPicture answer;
    // A count of 0 shows that the reader settled the file by itself, whether by loading or by
    // refusing it.
    int calls = 0;
    PictureFormat format = PictureFormat::Unknown; // as the last call was told

    DecodeStatus Decode(PictureFormat told, std::span<const std::uint8_t>, std::int32_t,
                        std::int32_t, DecodedPicture &picture) override
    {
        ++calls;
        format = told;
        // Handed over whatever the status is, so a test can pair a failing status with any
        // picture.
        picture = answer;
        return status;
    }
};

// The same as Read, but with a decoder for the files that the reader does not handle itself.
FrameResult ReadWith(const std::vector<std::uint8_t> &bytes, PictureDecoder &decoder)
{
    MemoryByteSource source(bytes);
    return ReadFrame(source, Store(), MaxWidth, MaxHeight, &decoder);
}

// A minimal whole PNG as far as its chunks go: signature, IHDR, IEND.
std::vector<std::uint8_t> PngChunks()
{
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // A length of 13, the type, then 2 x 2 pixels at 8 bits and colour type 2, followed by a
    // checksum left at zero. There is no IDAT chunk: the pixels come from FakeDecoder's answer, so
    // the reader only has to find the chunks in order up to IEND.
    const std::uint8_t ihdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 2, 0, 0, 0, 2,
                                 8, 2, 0, 0, 0, 0, 0, 0, 0};
    const std::uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    png.insert(png.end(), std::begin(ihdr), std::end(ihdr));
    png.insert(png.end(), std::begin(iend), std::end(iend));
    return png;
}

TEST(Decoded, RowsComeTopDownAndAreStoredBottomUp)
{
    FakeDecoder decoder;
    // 2 x 2, top row first: top-left, top-right, bottom-left, bottom-right.
    decoder.answer = {2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    Mark(3, 3);
    const FrameResult result = ReadWith(PngChunks(), decoder);
    ASSERT_TRUE(result.Loaded()) << FaultText(result);
    EXPECT_EQ(decoder.calls, 1);
    EXPECT_EQ(decoder.format, PictureFormat::Png);
    EXPECT_EQ(result.width, 2);
    EXPECT_EQ(result.height, 2);
    // Indexed by column and then by row from the bottom, so want[0][0] is the decoder's third
    // pixel, 7, 8, 9. The rows are turned over, but the three samples of a pixel keep their order.
    const std::int32_t want[2][2][3] = {{{7, 8, 9}, {1, 2, 3}}, {{10, 11, 12}, {4, 5, 6}}};
    for (std::int32_t x = 0; x < 2; ++x)
        for (std::int32_t y = 0; y < 2; ++y)
            for (std::int32_t c = 0; c < 3; ++c)
                EXPECT_EQ(Store().At(x, y, c), want[x][y][c]) << x << "," << y << "," << c;
    EXPECT_EQ(ChangedIn(3, 3), 12u);
}

TEST(Decoded, AnswersOutsideTheLimitsOrOfTheWrongSizeChangeNothing)
{
    struct Case {
        const char *name;
        DecodeStatus status;
        DecodedPicture answer;
        FrameFault fault;
    };
    // The oversized answers have buffers that match their size, so the limit is the only reason to
    // refuse them. 2 x 2 needs 12 bytes and gets 11 in the short case. In the negative case -2 *
    // -2 * 3 is also 12, so comparing the length alone would let it through; the signs have to be
    // checked too.
    const Case cases[] = {
        {"unreadable", DecodeStatus::Unreadable, {}, FrameFault::Undecodable},
        {"damaged", DecodeStatus::Damaged, {}, FrameFault::Damaged},
        {"too wide", DecodeStatus::TooWide, {}, FrameFault::TooWide},
        {"too high", DecodeStatus::TooHigh, {}, FrameFault::TooHigh},
        {"wider than it said",
         DecodeStatus::Decoded,
         {2049, 1, DecodedRows(2049 * 3)},
         FrameFault::TooWide},
        {"higher than it said",
         DecodeStatus::Decoded,
         {1, 1537, DecodedRows(1537 * 3)},
         FrameFault::TooHigh},
        {"short buffer",
         DecodeStatus::Decoded,
         {2, 2, DecodedRows(11)},
         FrameFault::Undecodable},
        {"empty", DecodeStatus::Decoded, {0, 0, {}}, FrameFault::Undecodable},
        {"negative",
         DecodeStatus::Decoded,
         {-2, -2, DecodedRows(12)},
         FrameFault::Undecodable},
    };
    for (const Case &c : cases) {
        FakeDecoder decoder;
        decoder.status = c.status;
        decoder.answer = c.answer;
        Mark(4, 4);
        EXPECT_EQ(ReadWith(PngChunks(), decoder).fault, c.fault) << c.name;
        EXPECT_EQ(ChangedIn(4, 4), 0u) << c.name;
    }
}

TEST(Decoded, OnlyFilesTheRuleDoesNotDescribeGoToTheDecoder)
{
    FakeDecoder decoder;
    decoder.answer = {1, 1, {9, 9, 9}};
    EXPECT_TRUE(ReadWith(MakeBmp(BmpLayout{.width = 2, .height = 2}), decoder).Loaded());
    EXPECT_TRUE(ReadWith(WithHead({'X', 'Y'}), decoder).Loaded());
    // A 24-bit bitmap stored bottom up and a file without a known signature are read directly. The
    // top-down and the 32-bit bitmaps that follow are the ones that raise the count to 2.
    EXPECT_EQ(decoder.calls, 0);
    EXPECT_TRUE(ReadWith(MakeBmp(BmpLayout{.width = 2, .height = 2, .topDown = true}), decoder).Loaded());
    EXPECT_TRUE(ReadWith(BitmapWith(32, 0), decoder).Loaded());
    EXPECT_EQ(decoder.calls, 2);
    EXPECT_EQ(decoder.format, PictureFormat::Bmp);
}

// What decoders are known to let through is refused before they see it.
TEST(Decoded, DamageIsCaughtBeforeTheDecoder)
{
    std::vector<std::uint8_t> rle = MakeBmp(BmpLayout{.width = 2, .height = 2});
    // Leaves 8 bytes after the header, which serve as the palette: two colours of 4 bytes. Their
    // values do not matter, since the fake decoder does not look at them.
    rle.resize(54 + 8);
    rle[28] = 8;
    rle[30] = 1;                              // 8-bit run lengths
    rle[46] = 2;                              // two colours
    std::fill_n(rle.begin() + 34, 4, 0);      // no image size: the runs end the file
    rle[10] = 54 + 8;                         // palette of two, then the runs
    // Pairs of count and colour: two pixels of colour 1, then 0 0 ends the row, two pixels of
    // colour 0, and 0 1 ends the picture. In skipRuns, 0 2 1 0 moves one pixel right without
    // drawing; in shortRow the first row has one pixel of two; badIndex uses colour 5 where there
    // are two.
    const std::vector<std::uint8_t> fullRuns = {2, 1, 0, 0, 2, 0, 0, 1};
    const std::vector<std::uint8_t> skipRuns = {2, 1, 0, 0, 0, 2, 1, 0, 0, 1};
    const std::vector<std::uint8_t> shortRow = {1, 1, 0, 0, 2, 0, 0, 1};
    const std::vector<std::uint8_t> badIndex = {2, 1, 0, 0, 2, 5, 0, 1};
    const std::vector<std::uint8_t> cutRuns = {2, 1, 0};
    auto withRuns = [&](const std::vector<std::uint8_t> &runs) {
        std::vector<std::uint8_t> bytes = rle;
        bytes.insert(bytes.end(), runs.begin(), runs.end());
        // Keeps the recorded file size equal to the real one, at most 62 + 10 = 72, so one byte is
        // enough. Otherwise the cut runs could be refused for a wrong file size and not for the
        // runs themselves.
        bytes[2] = static_cast<std::uint8_t>(bytes.size());
        return bytes;
    };
    std::vector<std::uint8_t> png = PngChunks();
    // Takes away the last byte of IEND's checksum, so the end chunk is present but not whole.
    png.pop_back();
    struct Case {
        const char *name;
        std::vector<std::uint8_t> bytes;
        FrameFault fault;
        FaultDetail detail;
    };
    // The 32-bit bitmap needs 16 bytes of pixels and keeps 15, while its header still records the
    // full size. The JPEG has its start and a scan, but no end marker after the data.
    const Case cases[] = {
        {"whole runs", withRuns(fullRuns), FrameFault::None, FaultDetail::None},
        {"runs that skip pixels", withRuns(skipRuns), FrameFault::Malformed,
         FaultDetail::RunsSkipPixels},
        {"a row left short", withRuns(shortRow), FrameFault::Malformed,
         FaultDetail::RunsSkipPixels},
        {"colour beyond the palette", withRuns(badIndex), FrameFault::Malformed,
         FaultDetail::IndexBeyondPalette},
        {"runs cut off", withRuns(cutRuns), FrameFault::CutOff, FaultDetail::DataShort},
        {"32-bit pixels cut off", Cut(BitmapWith(32, 0), 54 + 15), FrameFault::CutOff,
         FaultDetail::FileSizeShort},
        {"PNG without its end", png, FrameFault::CutOff, FaultDetail::PngEndMissing},
        {"JPEG without its end",
         {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 1, 2, 3},
         FrameFault::CutOff,
         FaultDetail::JpegEndMissing},
    };
    for (const Case &c : cases) {
        FakeDecoder decoder;
        decoder.answer = {2, 2, DecodedRows(12, 1)};
        const FrameResult result = ReadWith(c.bytes, decoder);
        EXPECT_EQ(result.fault, c.fault) << c.name << ": " << FaultText(result);
        EXPECT_EQ(result.detail, c.detail) << c.name << ": " << FaultText(result);
        // The one whole file reaches the decoder exactly once, and the damaged ones never do.
        EXPECT_EQ(decoder.calls, c.fault == FrameFault::None ? 1 : 0) << c.name;
    }
}

// Without a decoder the reader must survive any damage too; the version with
// Qt's decoder runs over the same cuts and bytes in decode_test.
TEST(Damage, NoCutOrHeaderByteLeadsOutsideTheStore)
{
    const std::vector<std::uint8_t> seeds[] = {MakeBmp(BmpLayout{.width = 7, .height = 5}),
                                               MakeBmp(BmpLayout{.width = 3, .height = 2, .infoHeaderSize = 124})};
    FakeDecoder decoder;
    decoder.answer = {1, 1, {9, 9, 9}};
    for (const std::vector<std::uint8_t> &seed : seeds) {
        std::vector<std::vector<std::uint8_t>> variants;
        // Tries each length from an empty file up to the whole seed. Together with four values for
        // each of the 54 header bytes, the 174-byte seed gives 175 + 216 = 391 variants.
        for (std::size_t length = 0; length <= seed.size(); ++length)
            variants.push_back(Cut(seed, length));
        for (std::size_t at = 0; at < 54; ++at)
            for (const std::uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
                variants.push_back(seed);
                variants.back()[at] = value;
            }
        for (const std::vector<std::uint8_t> &bytes : variants)
            for (PictureDecoder *with : {static_cast<PictureDecoder *>(nullptr),
                                         static_cast<PictureDecoder *>(&decoder)}) {
                Mark(9, 7);
                MemoryByteSource source(bytes);
                const FrameResult result = ReadFrame(source, Store(), MaxWidth, MaxHeight, with);
                if (!result.Loaded()) {
                    // ASSERT and not EXPECT, so the test stops at the first variant that breaks
                    // the rule instead of repeating the failure for the many that follow.
                    ASSERT_EQ(ChangedIn(9, 7), 0u) << FaultText(result);
                    continue;
                }
                // A changed header byte can describe another valid frame, so the samples are not
                // compared. What must hold is that an accepted size lies within the limits.
                ASSERT_TRUE(result.width >= 1 && result.width <= MaxWidth);
                ASSERT_TRUE(result.height >= 1 && result.height <= MaxHeight);
            }
    }
}

} // namespace
} // namespace stereoaim
