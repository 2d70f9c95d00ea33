// Frame files from the real world: the BMP Suite, pictures in other
// formats, and damaged files, read through Qt's decoder.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "frames/FrameReader.h"
#include "frames/LoadMemory.h"
#include "frames/SampleStore.h"
#include "TestApplication.h"
#include "decoder/QtPictureDecoder.h"
#include "support/BmpBuilder.h"
#include "support/ResultPrinting.h"
#include "support/StoreProbe.h"

namespace stereoaim {
namespace {

using testing::BmpLayout;
using testing::ChangedIn;
using testing::MakeBmp;
using testing::Mark;
using testing::Store;
using testing::Untouched;
using testing::PatternPixel;

void EnsureApplication()
{
    TestApplication<QCoreApplication>();
}

FrameResult Load(const std::vector<std::uint8_t> &bytes, bool withDecoder = true)
{
    EnsureApplication();
    QtPictureDecoder decoder;
    MemoryByteSource source(bytes);
    return ReadFrame(source, Store(), 2048, 1536, withDecoder ? &decoder : nullptr);
}

// Samples of a loaded frame, [x][y][c] flattened, for comparing two loads.
std::vector<std::int32_t> Samples(std::int32_t width, std::int32_t height)
{
    std::vector<std::int32_t> out;
    for (std::int32_t x = 0; x < width; ++x)
        out.insert(out.end(), Store().Column(x),
                   Store().Column(x) + static_cast<std::size_t>(height) * 3);
    return out;
}

// Qt's own decode of a picture, as samples in the store's layout.
std::vector<std::int32_t> SamplesOf(QImage image, std::int32_t &width, std::int32_t &height)
{
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_ARGB32);
    image = image.convertToFormat(QImage::Format_RGB888);
    width = image.width();
    height = image.height();
    std::vector<std::int32_t> out;
    for (std::int32_t x = 0; x < width; ++x)
        for (std::int32_t y = 0; y < height; ++y) {
            const uchar *pixel = image.constScanLine(height - 1 - y) + x * 3;
            out.insert(out.end(), {pixel[2], pixel[1], pixel[0]});
        }
    return out;
}

std::vector<std::int32_t> QtSamples(const std::string &path, std::int32_t &width,
                                    std::int32_t &height)
{
    EnsureApplication();
    return SamplesOf(QImage(QString::fromStdString(path)), width, height);
}

// The samples that the 24-bit rule takes from a file's own bytes.
std::vector<std::int32_t> RuleSamples(const std::vector<std::uint8_t> &bytes, std::int32_t width,
                                      std::int32_t height, std::size_t offset)
{
    const std::size_t stride = testing::RowStride(width);
    std::vector<std::int32_t> out;
    for (std::int32_t x = 0; x < width; ++x)
        for (std::int32_t y = 0; y < height; ++y)
            for (std::size_t c = 0; c < 3; ++c) {
                const std::size_t at = offset + static_cast<std::size_t>(y) * stride +
                                       static_cast<std::size_t>(x) * 3 + c;
                out.push_back(at < bytes.size() ? bytes[at] : -1);
            }
    return out;
}

std::string SuitePath(const std::string &name)
{
    return std::string(STEREOAIM_TEST_DATA) + "/bmpsuite/" + name;
}

// --- the BMP Suite -------------------------------------------------------

enum class Expect {
    Rule,    // read by the 24-bit rule: samples are the file's bytes
    Decoded, // decoded by Qt: samples are Qt's pixels
    Refused,
};

struct SuiteCase {
    const char *file;
    Expect expect;
    FrameFault fault;          // for Refused
    FaultDetail detail;        // for Refused: which check refuses it
    const char *why;           // for q/ files: why this outcome
    const char *sameAs = "";   // a file whose samples must be the same
};

void PrintTo(const SuiteCase &c, std::ostream *os) { *os << c.file; }

constexpr FrameFault None = FrameFault::None;
constexpr FaultDetail NoDetail = FaultDetail::None;

const SuiteCase SuiteCases[] = {
    // g/: valid files, all load.
    {"g/pal1.bmp", Expect::Decoded, None, NoDetail, ""},
    {"g/pal1bg.bmp", Expect::Decoded, None, NoDetail, ""},
    {"g/pal1wb.bmp", Expect::Decoded, None, NoDetail, ""},
    {"g/pal4.bmp", Expect::Decoded, None, NoDetail, ""},
    {"g/pal4gs.bmp", Expect::Decoded, None, NoDetail, ""},
    {"g/pal4rle.bmp", Expect::Decoded, None, NoDetail, "", "g/pal4.bmp"},
    {"g/pal8-0.bmp", Expect::Decoded, None, NoDetail, "", "g/pal8.bmp"},
    {"g/pal8.bmp", Expect::Decoded, None, NoDetail, ""},
    {"g/pal8gs.bmp", Expect::Decoded, None, NoDetail, ""},
    {"g/pal8nonsquare.bmp", Expect::Decoded, None, NoDetail, ""},
    {"g/pal8os2.bmp", Expect::Decoded, None, NoDetail, "", "g/pal8.bmp"},
    {"g/pal8rle.bmp", Expect::Decoded, None, NoDetail, "", "g/pal8.bmp"},
    {"g/pal8topdown.bmp", Expect::Decoded, None, NoDetail, "", "g/pal8.bmp"},
    {"g/pal8v4.bmp", Expect::Decoded, None, NoDetail, "", "g/pal8.bmp"},
    {"g/pal8v5.bmp", Expect::Decoded, None, NoDetail, "", "g/pal8.bmp"},
    {"g/pal8w124.bmp", Expect::Decoded, None, NoDetail, ""},
    {"g/pal8w125.bmp", Expect::Decoded, None, NoDetail, ""},
    {"g/pal8w126.bmp", Expect::Decoded, None, NoDetail, ""},
    {"g/rgb16-565.bmp", Expect::Decoded, None, NoDetail, ""},
    {"g/rgb16-565pal.bmp", Expect::Decoded, None, NoDetail, "", "g/rgb16-565.bmp"},
    {"g/rgb16.bmp", Expect::Decoded, None, NoDetail, ""},
    {"g/rgb16bfdef.bmp", Expect::Decoded, None, NoDetail, "", "g/rgb16.bmp"},
    {"g/rgb24.bmp", Expect::Rule, None, NoDetail, ""},
    {"g/rgb24pal.bmp", Expect::Rule, None, NoDetail, "", "g/rgb24.bmp"},
    {"g/rgb32.bmp", Expect::Decoded, None, NoDetail, "", "g/rgb24.bmp"},
    {"g/rgb32bf.bmp", Expect::Decoded, None, NoDetail, "", "g/rgb24.bmp"},
    {"g/rgb32bfdef.bmp", Expect::Decoded, None, NoDetail, "", "g/rgb24.bmp"},
    // q/: questionable files; the outcome and why.
    {"q/pal1huffmsb.bmp", Expect::Refused, FrameFault::UnsupportedBitmap, FaultDetail::Compression,
     "OS/2 Huffman compression"},
    {"q/pal1p1.bmp", Expect::Decoded, None, NoDetail, "a one-colour palette, every pixel names it"},
    {"q/pal2.bmp", Expect::Refused, FrameFault::UnsupportedBitmap, FaultDetail::BitsPerPixel,
     "2 bits per pixel"},
    {"q/pal2color.bmp", Expect::Refused, FrameFault::UnsupportedBitmap, FaultDetail::BitsPerPixel,
     "2 bits per pixel"},
    {"q/pal4rlecut.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::RunsSkipPixels,
     "run-length data ends early: the rest of the pixels are undefined"},
    {"q/pal4rletrns.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::RunsSkipPixels,
     "deltas skip pixels, which stay undefined"},
    {"q/pal8offs.bmp", Expect::Decoded, None, NoDetail,
     "a gap before the pixels; the offset is honoured", "g/pal8.bmp"},
    {"q/pal8os2-hs.bmp", Expect::Decoded, None, NoDetail, "OS/2 core header; Qt reads it",
     "g/pal8.bmp"},
    {"q/pal8os2-sz.bmp", Expect::Decoded, None, NoDetail,
     "wrong file size below the real one is harmless", "g/pal8.bmp"},
    {"q/pal8os2sp.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::PaletteOverlapsPixels,
     "252 colours where the core header implies 256: a decoder reads 256 and takes the pixels "
     "12 bytes late"},
    {"q/pal8os2v2-16.bmp", Expect::Refused, FrameFault::Undecodable, FaultDetail::None,
     "16-byte OS/2 2.x header: Qt does not read it"},
    {"q/pal8os2v2-40sz.bmp", Expect::Decoded, None, NoDetail, "OS/2 2.x as a 40-byte header"},
    {"q/pal8os2v2-sz.bmp", Expect::Decoded, None, NoDetail, "OS/2 2.x 64-byte header"},
    {"q/pal8os2v2.bmp", Expect::Decoded, None, NoDetail, "OS/2 2.x 64-byte header"},
    {"q/pal8oversizepal.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::PaletteTooLarge,
     "300 palette entries for 8 bits: Qt refuses too"},
    {"q/pal8rlecut.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::RunsSkipPixels,
     "run-length data ends early: the rest of the pixels are undefined"},
    {"q/pal8rletrns.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::RunsSkipPixels,
     "deltas skip pixels, which stay undefined"},
    {"q/rgb16-231.bmp", Expect::Decoded, None, NoDetail, "unusual masks, all valid"},
    {"q/rgb16-3103.bmp", Expect::Decoded, None, NoDetail, "unusual masks, all valid"},
    {"q/rgb16faketrns.bmp", Expect::Decoded, None, NoDetail, "the unused bit is ignored",
     "g/rgb16.bmp"},
    {"q/rgb24jpeg.bmp", Expect::Refused, FrameFault::UnsupportedBitmap, FaultDetail::Compression,
     "embedded JPEG"},
    {"q/rgb24largepal.bmp", Expect::Rule, None, NoDetail,
     "24-bit with a palette: read at the offset"},
    {"q/rgb24lprof.bmp", Expect::Rule, None, NoDetail, "V5 header with a linked profile",
     "g/rgb24.bmp"},
    {"q/rgb24png.bmp", Expect::Refused, FrameFault::UnsupportedBitmap, FaultDetail::Compression,
     "embedded PNG"},
    {"q/rgb24rle24.bmp", Expect::Refused, FrameFault::UnsupportedBitmap, FaultDetail::Compression,
     "OS/2 RLE24"},
    {"q/rgb32-111110.bmp", Expect::Decoded, None, NoDetail, "masks wider than 8 bits"},
    {"q/rgb32-7187.bmp", Expect::Decoded, None, NoDetail, "unusual masks, all valid"},
    {"q/rgb32-xbgr.bmp", Expect::Decoded, None, NoDetail, "V5 masks in another order",
     "g/rgb24.bmp"},
    {"q/rgb32fakealpha.bmp", Expect::Decoded, None, NoDetail, "the unused byte is ignored",
     "g/rgb24.bmp"},
    {"q/rgb32h52.bmp", Expect::Refused, FrameFault::Undecodable, FaultDetail::None,
     "52-byte header: Qt does not read it"},
    {"q/rgba16-1924.bmp", Expect::Decoded, None, NoDetail,
     "alpha mask; the colours are kept as stored"},
    {"q/rgba16-4444.bmp", Expect::Decoded, None, NoDetail,
     "alpha mask; the colours are kept as stored"},
    {"q/rgba16-5551.bmp", Expect::Decoded, None, NoDetail,
     "alpha mask; the colours are kept as stored"},
    {"q/rgba32-1.bmp", Expect::Decoded, None, NoDetail,
     "alpha mask; the colours are kept as stored"},
    {"q/rgba32-1010102.bmp", Expect::Decoded, None, NoDetail,
     "alpha mask; the colours are kept as stored"},
    {"q/rgba32-2.bmp", Expect::Decoded, None, NoDetail,
     "alpha mask; the colours are kept as stored"},
    {"q/rgba32-61754.bmp", Expect::Decoded, None, NoDetail,
     "alpha mask; the colours are kept as stored"},
    {"q/rgba32-81284.bmp", Expect::Decoded, None, NoDetail,
     "alpha mask; the colours are kept as stored"},
    {"q/rgba32abf.bmp", Expect::Refused, FrameFault::UnsupportedBitmap, FaultDetail::Compression,
     "compression 6 (alpha bit fields): Qt does not read it"},
    {"q/rgba32h56.bmp", Expect::Refused, FrameFault::Undecodable, FaultDetail::None,
     "56-byte header: Qt does not read it"},
    {"q/rgba64.bmp", Expect::Refused, FrameFault::UnsupportedBitmap, FaultDetail::BitsPerPixel,
     "64 bits per pixel"},
    // b/: invalid files, all refused.
    {"b/badbitcount.bmp", Expect::Refused, FrameFault::UnsupportedBitmap, FaultDetail::BitsPerPixel,
     ""},
    {"b/badbitssize.bmp", Expect::Refused, FrameFault::CutOff, FaultDetail::DataShort, ""},
    {"b/baddens1.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::AbsurdDensity, ""},
    {"b/baddens2.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::AbsurdDensity, ""},
    {"b/badfilesize.bmp", Expect::Refused, FrameFault::CutOff, FaultDetail::FileSizeShort, ""},
    {"b/badheadersize.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::UnknownHeaderSize,
     ""},
    {"b/badpalettesize.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::PaletteTooLarge,
     ""},
    {"b/badplanes.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::PlanesNotOne, ""},
    {"b/badrle.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::RunsOverrun, ""},
    {"b/badrle4.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::RunsOverrun, ""},
    {"b/badrle4bis.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::RunsSkipPixels, ""},
    {"b/badrle4ter.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::RunsSkipPixels, ""},
    {"b/badrlebis.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::RunsSkipPixels, ""},
    {"b/badrleter.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::RunsSkipPixels, ""},
    {"b/badwidth.bmp", Expect::Refused, FrameFault::NonPositiveWidth, FaultDetail::None, ""},
    {"b/pal8badindex.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::IndexBeyondPalette,
     ""},
    {"b/reallybig.bmp", Expect::Refused, FrameFault::TooWide, FaultDetail::None, ""},
    {"b/rgb16-880.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::BadColourMasks, ""},
    {"b/rletopdown.bmp", Expect::Refused, FrameFault::Malformed, FaultDetail::TopDownRuns, ""},
    {"b/shortfile.bmp", Expect::Refused, FrameFault::CutOff, FaultDetail::FileSizeShort, ""},
};

class BmpSuite : public ::testing::TestWithParam<SuiteCase> {};

INSTANTIATE_TEST_SUITE_P(Table, BmpSuite, ::testing::ValuesIn(SuiteCases),
                         [](const auto &info) {
                             std::string name = info.param.file;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); },
                                 '_');
                             return name;
                         });

TEST_P(BmpSuite, LoadsExactlyOrIsRefused)
{
    const SuiteCase &c = GetParam();
    const std::string path = SuitePath(c.file);
    const std::vector<std::uint8_t> bytes = testing::ReadFileBytes(path);
    ASSERT_FALSE(bytes.empty()) << path;
    Mark(130, 70);

    const FrameResult result = Load(bytes);

    if (c.expect == Expect::Refused) {
        EXPECT_EQ(result.fault, c.fault) << FaultText(result);
        EXPECT_EQ(result.detail, c.detail) << FaultText(result);
        EXPECT_EQ(ChangedIn(130, 70), 0u);
        if (!IsSilent(result.fault)) {
            EXPECT_FALSE(FaultText(result).empty());
        }
        return;
    }
    ASSERT_TRUE(result.Loaded()) << FaultText(result);
    EXPECT_FALSE(result.cutOff);
    std::vector<std::int32_t> want;
    if (c.expect == Expect::Rule) {
        const std::size_t offset = bytes[10] | (bytes[11] << 8);
        want = RuleSamples(bytes, result.width, result.height, offset);
    } else {
        std::int32_t width = 0, height = 0;
        want = QtSamples(path, width, height);
        EXPECT_EQ(result.width, width);
        EXPECT_EQ(result.height, height);
    }
    const std::vector<std::int32_t> got = Samples(result.width, result.height);
    ASSERT_EQ(got.size(), want.size());
    const auto first = std::mismatch(got.begin(), got.end(), want.begin());
    EXPECT_TRUE(first.first == got.end())
        << "first difference at sample " << (first.first - got.begin()) << ": " << *first.first
        << " instead of " << *first.second;
    if (*c.sameAs != '\0') {
        const FrameResult sibling = Load(testing::ReadFileBytes(SuitePath(c.sameAs)));
        ASSERT_TRUE(sibling.Loaded()) << c.sameAs;
        EXPECT_EQ(sibling.width, result.width);
        EXPECT_EQ(sibling.height, result.height);
        EXPECT_TRUE(Samples(sibling.width, sibling.height) == got) << "differs from " << c.sameAs;
    }
    Mark(130, 70);
    ASSERT_TRUE(Load(bytes).Loaded());
    EXPECT_EQ(ChangedIn(result.width + 1, result.height + 1),
              static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height) * 3);
}

// --- damaged files ---------------------------------------------------------

// Whatever the damage, a load either succeeds with samples that stand for
// bytes (0 to 255, or -1 past the end of a file read by the rule) inside a
// frame within the limits, or is refused with the store untouched.  Under
// the sanitizers this also shows that nothing is read or written outside a
// buffer.
void ExpectSafeLoad(const std::vector<std::uint8_t> &bytes, const std::string &what)
{
    SCOPED_TRACE(what);
    constexpr std::int32_t Watched = 12;
    Mark(Watched, Watched);
    const FrameResult result = Load(bytes);
    if (!result.Loaded()) {
        ASSERT_EQ(ChangedIn(Watched, Watched), 0u) << FaultText(result);
        ASSERT_TRUE(IsSilent(result.fault) || !FaultText(result).empty());
        return;
    }
    ASSERT_GE(result.width, 1);
    ASSERT_LE(result.width, 2048);
    ASSERT_GE(result.height, 1);
    ASSERT_LE(result.height, 1536);
    const std::int32_t w = std::min(result.width, Watched);
    const std::int32_t h = std::min(result.height, Watched);
    for (std::int32_t x = 0; x < w; ++x)
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t c = 0; c < 3; ++c) {
                const std::int32_t s = Store().At(x, y, c);
                ASSERT_TRUE(s >= -1 && s <= 255) << x << "," << y << "," << c << ": " << s;
                if (!result.cutOff) {
                    ASSERT_NE(s, -1);
                }
            }
}

struct Seed {
    const char *name;
    std::vector<std::uint8_t> bytes;
};

std::vector<Seed> MutationSeeds()
{
    return {
        {"rgb24", MakeBmp(BmpLayout{.width = 7, .height = 5})},
        {"rgb24v5", MakeBmp(BmpLayout{.width = 5, .height = 3, .infoHeaderSize = 124})},
        {"rgb32", MakeBmp(BmpLayout{.width = 5, .height = 3, .bitsPerPixel = 32})},
        {"pal4rle", testing::ReadFileBytes(SuitePath("g/pal4rle.bmp"))},
        {"pal8os2", testing::ReadFileBytes(SuitePath("g/pal8os2.bmp"))},
    };
}

TEST(Mutations, CutAtEveryLength)
{
    for (const Seed &seed : MutationSeeds()) {
        ASSERT_FALSE(seed.bytes.empty()) << seed.name;
        for (std::size_t length = 0; length <= seed.bytes.size(); ++length)
            ASSERT_NO_FATAL_FAILURE(ExpectSafeLoad(
                testing::Cut(seed.bytes, length),
                std::string(seed.name) + " cut to " + std::to_string(length)));
    }
}

TEST(Mutations, CutFramesReadByTheRuleKeepTheirBytes)
{
    // For a 24-bit frame every cut inside the pixel data loads, and the
    // samples up to the cut are the file's bytes.
    const std::vector<std::uint8_t> whole = MakeBmp(BmpLayout{.width = 7, .height = 5});
    for (std::size_t length = 54; length <= whole.size(); ++length) {
        const std::vector<std::uint8_t> cut = testing::Cut(whole, length);
        const FrameResult result = Load(cut);
        ASSERT_TRUE(result.Loaded()) << length;
        ASSERT_TRUE(Samples(7, 5) == RuleSamples(cut, 7, 5, 54)) << length;
    }
}

TEST(Mutations, EveryHeaderByteSetToEdgeValues)
{
    for (const Seed &seed : MutationSeeds()) {
        const std::size_t headerEnd = std::min<std::size_t>(
            seed.bytes.size(), 14 + (seed.bytes[14] | (seed.bytes[15] << 8)));
        for (std::size_t at = 0; at < headerEnd; ++at)
            for (const std::uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
                std::vector<std::uint8_t> bytes = seed.bytes;
                bytes[at] = value;
                ASSERT_NO_FATAL_FAILURE(ExpectSafeLoad(
                    bytes, std::string(seed.name) + " byte " + std::to_string(at) + " = " +
                               std::to_string(value)));
            }
    }
}

// --- other formats -----------------------------------------------------------

std::vector<std::uint8_t> Encode(const QImage &image, const char *format, int quality = -1)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return {data.begin(), data.end()};
}

QImage PatternImage(std::int32_t width, std::int32_t height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const testing::Bgr p = PatternPixel(x, height - 1 - y);
            image.setPixel(x, y, qRgb(p.red, p.green, p.blue));
        }
    return image;
}

// A PNG, a PPM, a top-down or 32-bit bitmap and a V5 bitmap of one picture
// give the samples of its plain 24-bit bitmap, so a pair in any of them
// gives the same difference table.
TEST(OtherFormats, GiveTheSamplesOfThePlainBitmap)
{
    EnsureApplication();
    constexpr std::int32_t W = 37, H = 21;
    ASSERT_TRUE(Load(MakeBmp(BmpLayout{.width = W, .height = H})).Loaded());
    const std::vector<std::int32_t> plain = Samples(W, H);
    const QImage image = PatternImage(W, H);
    const Seed others[] = {
        {"png", Encode(image, "PNG")},
        {"ppm", Encode(image, "PPM")},
        {"bmp written by Qt", Encode(image, "BMP")},
        {"top-down", MakeBmp(BmpLayout{.width = W, .height = H, .topDown = true})},
        {"32-bit", MakeBmp(BmpLayout{.width = W, .height = H, .bitsPerPixel = 32})},
        {"V5", MakeBmp(BmpLayout{.width = W, .height = H, .infoHeaderSize = 124})},
    };
    for (const Seed &other : others) {
        Mark(W + 1, H + 1);
        const FrameResult result = Load(other.bytes);
        ASSERT_TRUE(result.Loaded()) << other.name << ": " << FaultText(result);
        EXPECT_EQ(result.width, W) << other.name;
        EXPECT_EQ(result.height, H) << other.name;
        EXPECT_TRUE(Samples(W, H) == plain) << other.name;
        EXPECT_EQ(ChangedIn(W + 1, H + 1), std::size_t{W} * H * 3) << other.name;
    }
}

TEST(OtherFormats, WithoutADecoderAreRefused)
{
    EnsureApplication();
    const std::vector<std::uint8_t> png = Encode(PatternImage(4, 4), "PNG");
    const FrameResult result = Load(png, false);
    EXPECT_EQ(result.fault, FrameFault::OtherFormat);
    EXPECT_EQ(result.format, PictureFormat::Png);
}

TEST(OtherFormats, OversizedPicturesAreRefusedSilently)
{
    EnsureApplication();
    EXPECT_EQ(Load(Encode(PatternImage(2049, 2), "PNG")).fault, FrameFault::TooWide);
    EXPECT_EQ(Load(Encode(PatternImage(2, 1537), "PNG")).fault, FrameFault::TooHigh);
    EXPECT_TRUE(Load(Encode(PatternImage(2048, 2), "PNG")).Loaded());
}

// A file cut short is refused, or, when the cut leaves every pixel (a cut
// in trailing bytes), gives the same samples as the whole file: never
// pixels that a decoder made up.
TEST(OtherFormats, CutFilesNeverInventPixels)
{
    EnsureApplication();
    constexpr std::int32_t W = 23, H = 11;
    const QImage image = PatternImage(W, H);
    const Seed files[] = {
        {"png", Encode(image, "PNG")},
        {"jpeg", Encode(image, "JPEG", 90)},
        {"ppm", Encode(image, "PPM")},
        {"pgm", Encode(image.convertToFormat(QImage::Format_Grayscale8), "PGM")},
    };
    for (const Seed &file : files) {
        ASSERT_TRUE(Load(file.bytes).Loaded()) << file.name;
        const std::vector<std::int32_t> whole = Samples(W, H);
        for (std::size_t length = 0; length < file.bytes.size(); ++length) {
            Mark(W, H);
            const FrameResult result = Load(testing::Cut(file.bytes, length));
            if (result.Loaded()) {
                ASSERT_TRUE(Samples(W, H) == whole) << file.name << " cut to " << length;
            } else {
                ASSERT_EQ(ChangedIn(W, H), 0u) << file.name << " cut to " << length;
            }
        }
    }
}

TEST(OtherFormats, UnknownBytesAreUndecodable)
{
    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
    const FrameResult result = Load(gif);
    EXPECT_FALSE(result.Loaded());
    EXPECT_FALSE(FaultText(result).empty());
}

// --- pictures whose pixels are known -----------------------------------------

// Red, green / blue, (10, 20, 30): the 2 x 2 picture of the files below, top
// row first, as blue, green, red.
const std::vector<testing::Bgr> FourColours = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {30, 20, 10}};

// Written by hand: signature; IHDR (2 x 2, 8-bit RGB); IDAT holding a zlib
// stream whose one deflate block is stored, so the rows are plain to see
// (filter byte 0, then R G B R G B); IEND.  Each chunk ends in its CRC.
const std::vector<std::uint8_t> HandPng = {
    0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A,                                    //
    0,    0,    0,    13,   'I',  'H',  'D',  'R',  0,    0,    0,    2,   0, 0, 0, 2, //
    8,    2,    0,    0,    0,    0xFD, 0xD4, 0x9A, 0x73,                              //
    0,    0,    0,    25,   'I',  'D',  'A',  'T',  0x78, 0x01,                        //
    0x01, 14,   0,    0xF1, 0xFF,           // stored, 14 bytes
    0,    255,  0,    0,    0,    255,  0,  // top row
    0,    0,    0,    255,  10,   20,   30, // bottom row
    0x1A, 0x58, 0x03, 0x3A,                 // Adler-32
    0xCD, 0x98, 0xDB, 0x4B,                 //
    0,    0,    0,    0,    'I',  'E',  'N',  'D',  0xAE, 0x42, 0x60, 0x82};

// A GIF with the four colours as its colour table and the pixels 0 1 / 2 3
// as LZW codes of 3 bits: clear, 0, 1, clear, 2, 3, end.
const std::vector<std::uint8_t> HandGif = {
    'G',  'I', 'F',  '8',  '9',  'a', 2, 0, 2,   0,  0x81, 0,  0, //
    255,  0,   0,    0,    255,  0,   0, 0, 255, 10, 20,   30,    // colour table
    0x2C, 0,   0,    0,    0,    2,   0, 2, 0,   0,               // image descriptor
    2,    3,   0x44, 0xA8, 0x15, 0,                               // code size, data
    0x3B};

// A bitmap of 8 bits per pixel whose palette holds the four colours in
// another order than the pixels use them.
const std::vector<std::uint8_t> HandPaletteBmp = {
    'B', 'M', 78, 0, 0,   0, 0, 0, 0,    0,    70, 0, 0,    0,            // file header
    40,  0,   0,  0, 2,   0, 0, 0, 2,    0,    0,  0, 1,    0,    8,   0, //
    0,   0,   0,  0, 8,   0, 0, 0, 0x13, 0x0B, 0,  0, 0x13, 0x0B, 0,   0, //
    4,   0,   0,  0, 0,   0, 0, 0,                                        //
    30,  20,  10, 0, 255, 0, 0, 0, 0,    255,  0,  0, 0,    0,    255, 0, // palette: 3, 2, 1, 0
    1,   0,   0,  0,                                                      // bottom row, padded
    3,   2,   0,  0};                                                     // top row

std::vector<std::uint8_t> Bytes(const std::string &text, std::initializer_list<std::uint8_t> tail)
{
    std::vector<std::uint8_t> out(text.begin(), text.end());
    out.insert(out.end(), tail);
    return out;
}

// A flat grey of 200 survives JPEG's arithmetic exactly: its colour
// conversion gives Y = 200 and Cb = Cr = 128 with no remainder, and its
// blocks hold nothing but their mean.
std::vector<std::uint8_t> FlatGreyJpeg()
{
    EnsureApplication();
    QImage grey(16, 16, QImage::Format_RGB888);
    grey.fill(qRgb(200, 200, 200));
    return Encode(grey, "JPEG", 100);
}

struct KnownCase {
    const char *name;
    // Made when the test runs: some need Qt's application.
    std::vector<std::uint8_t> (*bytes)();
    std::int32_t width;
    std::int32_t height;
    std::vector<testing::Bgr> pixels; // top row first; one pixel: all of them
};

void PrintTo(const KnownCase &c, std::ostream *os)
{
    *os << c.name;
}

class KnownPixels : public ::testing::TestWithParam<KnownCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, KnownPixels,
    ::testing::Values(
        KnownCase{"Png", [] { return HandPng; }, 2, 2, FourColours},
        KnownCase{"Gif", [] { return HandGif; }, 2, 2, FourColours},
        KnownCase{"PaletteBmp", [] { return HandPaletteBmp; }, 2, 2, FourColours},
        KnownCase{"Ppm",
                  [] {
                      return Bytes("P6\n2 2\n255\n", {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30});
                  },
                  2, 2, FourColours},
        KnownCase{"Pgm",
                  [] {
                      return Bytes("P5 2 2 255 ", {0, 100, 200, 255});
                  },
                  2,
                  2,
                  {{0, 0, 0}, {100, 100, 100}, {200, 200, 200}, {255, 255, 255}}},
        KnownCase{"FlatGreyJpeg", FlatGreyJpeg, 16, 16, {{200, 200, 200}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(KnownPixels, AreTheSamples)
{
    EnsureApplication();
    const KnownCase &c = GetParam();
    Mark(c.width + 1, c.height + 1);
    const FrameResult result = Load(c.bytes());
    ASSERT_TRUE(result.Loaded()) << FaultText(result);
    ASSERT_EQ(result.width, c.width);
    ASSERT_EQ(result.height, c.height);
    for (std::int32_t row = 0; row < c.height; ++row)
        for (std::int32_t x = 0; x < c.width; ++x) {
            const testing::Bgr want = c.pixels.size() == 1
                                          ? c.pixels[0]
                                          : c.pixels[static_cast<std::size_t>(row * c.width + x)];
            const std::int32_t y = c.height - 1 - row;
            EXPECT_EQ(Store().At(x, y, 0), want.blue) << x << "," << y;
            EXPECT_EQ(Store().At(x, y, 1), want.green) << x << "," << y;
            EXPECT_EQ(Store().At(x, y, 2), want.red) << x << "," << y;
        }
    EXPECT_EQ(ChangedIn(c.width + 1, c.height + 1),
              static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 3);
}

// --- JPEG ----------------------------------------------------------------------

// A JPEG that TurboJPEG writes: of `pixels` in its pixel format, colours at
// half resolution (greyscale: none), progressive with TJFLAG_PROGRESSIVE.
// CMYK pixels give an Adobe YCCK file.
std::vector<std::uint8_t> TurboJpeg(const std::vector<std::uint8_t> &pixels, int width, int height,
                                    int pixelFormat, int flags)
{
    tjhandle compressor = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    const int failed =
        tjCompress2(compressor, pixels.data(), width, 0, height, pixelFormat, &jpeg, &size,
                    pixelFormat == TJPF_GRAY ? TJSAMP_GRAY : TJSAMP_420, 90, flags);
    EXPECT_EQ(failed, 0) << tjGetErrorStr2(compressor);
    std::vector<std::uint8_t> out(jpeg, jpeg + (failed ? 0 : size));
    tjFree(jpeg);
    tjDestroy(compressor);
    return out;
}

std::vector<std::uint8_t> PatternBytes(std::size_t count)
{
    std::vector<std::uint8_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
    return out;
}

// Where the entropy-coded data of a one-scan JPEG begins (after the start
// of scan segment) and ends (at the end-of-image marker).
std::pair<std::size_t, std::size_t> ScanData(const std::vector<std::uint8_t> &jpeg)
{
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA))
        at += 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    EXPECT_LT(at + 4, jpeg.size()) << "no start of scan";
    return {at + 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]), jpeg.size() - 2};
}

enum class JpegDamage { None, BadHuffmanCode, EndsEarly, ExtraneousBytes };

// A baseline JPEG of the pattern, damaged inside its entropy-coded data so
// that every marker stays in place.  Each damage is one that libjpeg reports
// as a warning and that Qt's reader decodes without a word: six stuffed
// 0xFF bytes are 48 one bits, longer than any Huffman code; a scan cut in
// half and closed with the end marker; 16 bytes between the scan's last
// code and the end marker.
std::vector<std::uint8_t> PatternJpeg(JpegDamage damage)
{
    EnsureApplication();
    QImage pattern(23, 11, QImage::Format_RGB888);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 23; ++x)
            pattern.setPixel(x, y, qRgb(x * 7 + y * 3 + 1, x * 5 + y * 11 + 2, x + y * 13));
    std::vector<std::uint8_t> jpeg = Encode(pattern, "JPEG", 90);
    const auto [begin, end] = ScanData(jpeg);
    const std::size_t middle = begin + (end - begin) / 2;
    switch (damage) {
    case JpegDamage::None:
        break;
    case JpegDamage::BadHuffmanCode:
        for (std::size_t i = 0; i < 6; ++i)
            jpeg[middle + i] = i % 2 == 0 ? 0xFF : 0x00;
        break;
    case JpegDamage::EndsEarly:
        jpeg.resize(middle);
        jpeg.insert(jpeg.end(), {0xFF, 0xD9});
        break;
    case JpegDamage::ExtraneousBytes:
        jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(end), 16, std::uint8_t{0x55});
        break;
    }
    return jpeg;
}

// The samples of a file of inks, as the load promises them whatever Qt's
// reader makes of the file: the inks as libjpeg-turbo decodes them (here
// through TurboJPEG, with the same accurate inverse DCT and smooth
// upsampling), stored inverted as Adobe's programs write them, and each
// colour its ink's complement scaled by black's, rounded down.
std::vector<std::int32_t> InkSamples(const std::vector<std::uint8_t> &jpeg, std::int32_t &width,
                                     std::int32_t &height)
{
    tjhandle decompressor = tjInitDecompress();
    int subsampling = 0, colourSpace = 0;
    std::vector<std::int32_t> out;
    if (tjDecompressHeader3(decompressor, jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                            &colourSpace) == 0) {
        std::vector<std::uint8_t> inks(static_cast<std::size_t>(width) * height * 4);
        if (tjDecompress2(decompressor, jpeg.data(), jpeg.size(), inks.data(), width, 0, height,
                          TJPF_CMYK, 0) == 0)
            for (std::int32_t x = 0; x < width; ++x)
                for (std::int32_t y = 0; y < height; ++y) {
                    const std::uint8_t *ink =
                        inks.data() + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
                    const int black = ink[3];
                    out.insert(out.end(),
                               {black * ink[2] / 255, black * ink[1] / 255, black * ink[0] / 255});
                }
    }
    tjDestroy(decompressor);
    return out;
}

struct JpegCase {
    const char *name;
    // Made when the test runs: Qt's writer needs the application.
    std::vector<std::uint8_t> (*bytes)();
    FrameFault fault;
    // A whole file's samples are Qt's reading of it, but for a file of
    // inks, whose colours Qt's readers make differently from version to
    // version: those follow the load's own rule.
    bool inks = false;
};

void PrintTo(const JpegCase &c, std::ostream *os)
{
    *os << c.name;
}

class Jpeg : public ::testing::TestWithParam<JpegCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, Jpeg,
    ::testing::Values(
        JpegCase{"Baseline", [] { return PatternJpeg(JpegDamage::None); }, FrameFault::None},
        JpegCase{"Progressive",
                 [] {
                     return TurboJpeg(PatternBytes(29 * 13 * 3), 29, 13, TJPF_RGB,
                                      TJFLAG_PROGRESSIVE);
                 },
                 FrameFault::None},
        JpegCase{"Greyscale", [] { return TurboJpeg(PatternBytes(17 * 9), 17, 9, TJPF_GRAY, 0); },
                 FrameFault::None},
        JpegCase{"Cmyk", [] { return TurboJpeg(PatternBytes(19 * 9 * 4), 19, 9, TJPF_CMYK, 0); },
                 FrameFault::None, true},
        JpegCase{"BadHuffmanCode", [] { return PatternJpeg(JpegDamage::BadHuffmanCode); },
                 FrameFault::Damaged},
        JpegCase{"EndsEarly", [] { return PatternJpeg(JpegDamage::EndsEarly); },
                 FrameFault::Damaged},
        JpegCase{"ExtraneousBytes", [] { return PatternJpeg(JpegDamage::ExtraneousBytes); },
                 FrameFault::Damaged},
        // A bad code where a decoder that holds the whole file takes its fast
        // path, which lets the code pass (tests/data/jpeg/README.md).
        JpegCase{"BadHuffmanCodeInLongData",
                 [] {
                     return testing::ReadFileBytes(std::string(STEREOAIM_TEST_DATA) +
                                                   "/jpeg/bad-huffman-code.jpg");
                 },
                 FrameFault::Damaged}),
    [](const auto &info) { return std::string(info.param.name); });

// Whole files give the pixels Qt's own reader gives (inks: by the load's
// rule); damaged ones, which Qt's reader decodes all the same, are refused
// and change nothing.
TEST_P(Jpeg, LoadsAsQtReadsItOrIsRefusedWhenDamaged)
{
    EnsureApplication();
    const JpegCase &c = GetParam();
    const std::vector<std::uint8_t> bytes = c.bytes();
    ASSERT_FALSE(bytes.empty());
    QImage byQt;
    ASSERT_TRUE(byQt.loadFromData(bytes.data(), static_cast<int>(bytes.size())));
    Mark(40, 20);
    const FrameResult result = Load(bytes);
    ASSERT_EQ(result.fault, c.fault) << FaultText(result);
    if (c.fault == FrameFault::Damaged) {
        EXPECT_EQ(FaultText(result), "данные JPEG повреждены");
        EXPECT_EQ(ChangedIn(40, 20), 0u);
        return;
    }
    std::int32_t width = 0, height = 0;
    const std::vector<std::int32_t> want =
        c.inks ? InkSamples(bytes, width, height) : SamplesOf(byQt, width, height);
    ASSERT_EQ(result.width, width);
    ASSERT_EQ(result.height, height);
    EXPECT_TRUE(Samples(width, height) == want);
}

// --- JPEG colours --------------------------------------------------------------

// Patches of saturated colours, 16 x 16 pixels each, three across and two
// down: each is whole blocks of every component even with its colours at
// half resolution, so that JPEG's loss moves a patch's middle by a few
// levels, never from red towards blue.  Red and blue swapped would turn red
// into blue, yellow into cyan, orange into azure.
constexpr int PatchSide = 16;
constexpr int PatchesAcross = 3;
const std::vector<testing::Bgr> PatchColours = {
    {0, 0, 255},   {0, 255, 0},   {255, 0, 0},   // red, green, blue
    {0, 255, 255}, {255, 255, 0}, {0, 128, 255}, // yellow, cyan, orange
};
constexpr int PatchesWidth = PatchSide * PatchesAcross;
constexpr int PatchesHeight = PatchSide * 2;
// The most a sample in a patch's middle may differ from the patch's colour
// (libjpeg-turbo gives 1).
constexpr int ColourLoss = 8;

// The patches as a JPEG of colours (TJPF_RGB) or of inks (TJPF_CMYK, an
// Adobe file, whose inks are stored inverted: C, M, Y = R, G, B, K = 255
// for no black).
std::vector<std::uint8_t> PatchesJpeg(int pixelFormat)
{
    const std::size_t pixelBytes = pixelFormat == TJPF_CMYK ? 4 : 3;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < PatchesHeight; ++y)
        for (int x = 0; x < PatchesWidth; ++x) {
            const testing::Bgr colour = PatchColours[static_cast<std::size_t>(
                y / PatchSide * PatchesAcross + x / PatchSide)];
            pixels.insert(pixels.end(), {colour.red, colour.green, colour.blue});
            if (pixelBytes == 4)
                pixels.push_back(255);
        }
    return TurboJpeg(pixels, PatchesWidth, PatchesHeight, pixelFormat, 0);
}

struct JpegColourCase {
    const char *name;
    int pixelFormat;
    // Whether the load is offered a picture to draw, as the window's are,
    // and leaves the samples to be stored after the picture is drawn.
    bool withPicture;
    // Whether the decoder draws the picture itself, rather than rows.
    bool drawnByDecoder;
};

void PrintTo(const JpegColourCase &c, std::ostream *os)
{
    *os << c.name;
}

class JpegColours : public ::testing::TestWithParam<JpegColourCase> {};

INSTANTIATE_TEST_SUITE_P(Paths, JpegColours,
                         ::testing::Values(
                             // Decoded straight into the picture, the samples taken from it.
                             JpegColourCase{"IntoThePicture", TJPF_RGB, true, true},
                             // Decoded into blue-green-red rows, with no picture.
                             JpegColourCase{"IntoRows", TJPF_RGB, false, false},
                             // Inks turned into rows by hand, the picture drawn from those.
                             JpegColourCase{"InksIntoRowsAndThePicture", TJPF_CMYK, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Every path keeps red as red and blue as blue, in the samples and in the
// picture the window shows (32-bit pixels, 0xFFRRGGBB).
TEST_P(JpegColours, KeepRedAsRedAndBlueAsBlue)
{
    EnsureApplication();
    const JpegColourCase &c = GetParam();
    const std::vector<std::uint8_t> bytes = PatchesJpeg(c.pixelFormat);
    ASSERT_FALSE(bytes.empty());

    QtPictureDecoder decoder;
    MemoryByteSource source(bytes);
    LoadMemory memory;
    memory.deferStore = c.withPicture;
    FramePixels picture = testing::PictureRoom();
    const FrameResult result = ReadFrame(source, Store(), 2048, 1536, &decoder,
                                         c.withPicture ? &picture : nullptr, &memory);
    ASSERT_TRUE(result.Loaded()) << FaultText(result);
    EXPECT_EQ(memory.decoded.drawn, c.drawnByDecoder);
    memory.StorePending();
    ASSERT_EQ(result.width, PatchesWidth);
    ASSERT_EQ(result.height, PatchesHeight);
    QImage shown;
    if (c.withPicture) {
        ASSERT_EQ(picture.width, PatchesWidth);
        ASSERT_EQ(picture.height, PatchesHeight);
        shown = QImage(reinterpret_cast<const uchar *>(picture.pixels), picture.width,
                       picture.height, picture.width * 4, QImage::Format_RGB32);
    }

    const auto near = [](int got, int want) { return std::abs(got - want) <= ColourLoss; };
    for (std::size_t patch = 0; patch < PatchColours.size(); ++patch) {
        const testing::Bgr want = PatchColours[patch];
        const int left = static_cast<int>(patch) % PatchesAcross * PatchSide;
        const int top = static_cast<int>(patch) / PatchesAcross * PatchSide;
        std::size_t wrongSamples = 0, wrongPixels = 0;
        // The patch's middle, 8 x 8 pixels, away from where smooth chroma
        // upsampling blends it with its neighbours.
        for (int row = top + 4; row < top + 12; ++row)
            for (int x = left + 4; x < left + 12; ++x) {
                const std::int32_t y = PatchesHeight - 1 - row; // samples count from the bottom
                wrongSamples += !near(Store().At(x, y, 0), want.blue) ||
                                !near(Store().At(x, y, 1), want.green) ||
                                !near(Store().At(x, y, 2), want.red);
                if (shown.isNull())
                    continue;
                const QRgb pixel = shown.pixel(x, row);
                wrongPixels += !near(qBlue(pixel), want.blue) || !near(qGreen(pixel), want.green) ||
                               !near(qRed(pixel), want.red);
            }
        EXPECT_EQ(wrongSamples, 0u) << "samples of patch " << patch;
        EXPECT_EQ(wrongPixels, 0u) << "picture of patch " << patch;
    }
}

} // namespace
} // namespace stereoaim
