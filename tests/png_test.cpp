// PNG through libpng against Qt's reader: every kind of PNG, written here
// with libpng, must decode to the very samples, status and size that Qt's
// reader and its conversion to 24-bit colour give, and damaged files must be
// refused as Qt's reader refuses them.  The common kinds, which are
// unfiltered without libpng, are held to the same with every filter.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtGlobal>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "decoder/PlainPng.h"
#include "decoder/PngDecoder.h"
#include "decoder/QtPictureDecoder.h"
#include "frames/FrameReader.h"
#include "frames/SampleStore.h"
#include "TestApplication.h"
#include "support/PngChunks.h"
#include "support/ResultPrinting.h"
#include "support/StoreProbe.h"

namespace stereoaim {

void PrintTo(DecodeStatus status, std::ostream *os)
{
    static constexpr std::array names{"Decoded", "TooWide", "TooHigh", "Unreadable", "Damaged"};
    *os << names.at(static_cast<std::size_t>(status));
}

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t MaxWidth = 2048;
constexpr std::int32_t MaxHeight = 1536;

// --- PNG files written with libpng ----------------------------------------

// What a test file holds.  Samples follow a pattern that runs through every
// value of its depth once the picture has 2^depth pixels: a 256 x 256
// picture of 16 bits holds each of the 65,536 values in every channel.
struct PngKind {
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    png_uint_32 width = 64;
    png_uint_32 height = 48;
    bool interlaced = false;
    int paletteSize = 0;       // for a palette picture; fewer than its indexes can name
    int transparent = 0;       // palette: alphas in tRNS; others: 1 for a tRNS colour
    bool colourChunks = false; // sBIT, and gAMA and cHRM or else sRGB
    bool srgb = false;
    int filter = 0;         // the one filter of every row, PNG_FILTER_*; else libpng's choice
    bool fewLevels = false; // four levels at random, where predictors tie
};

std::uint32_t Sample(const PngKind &kind, png_uint_32 x, png_uint_32 y, int channel)
{
    if (kind.fewLevels) {
        std::uint32_t hash =
            x * 73856093U + y * 19349663U + static_cast<std::uint32_t>(channel) * 83492791U;
        hash ^= hash >> 13;
        hash *= 0x5BD1E995U;
        hash ^= hash >> 15;
        return (hash % 4) * 5;
    }
    const std::uint32_t index = y * kind.width + x;
    const std::uint32_t value = index * 40503U + static_cast<std::uint32_t>(channel) * 21845U;
    return value & ((1U << kind.bitDepth) - 1);
}

int Channels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

// One row as the file stores it: packed below 8 bits, big-endian at 16.
Bytes RowOf(const PngKind &kind, png_uint_32 y)
{
    const int channels = Channels(kind.colourType);
    const std::size_t bits = std::size_t{kind.width} * static_cast<std::size_t>(channels) *
                             static_cast<std::size_t>(kind.bitDepth);
    Bytes row((bits + 7) / 8);
    std::size_t bit = 0;
    for (png_uint_32 x = 0; x < kind.width; ++x)
        for (int c = 0; c < channels; ++c, bit += static_cast<std::size_t>(kind.bitDepth)) {
            const std::uint32_t value = Sample(kind, x, y, c);
            if (kind.bitDepth == 16) {
                row[bit / 8] = static_cast<std::uint8_t>(value >> 8);
                row[bit / 8 + 1] = static_cast<std::uint8_t>(value);
            } else {
                const auto shift = static_cast<unsigned>(8 - kind.bitDepth - bit % 8);
                row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | (value << shift));
            }
        }
    return row;
}

// What libpng's writer is handed; nothing here has a destructor, since a
// failed write leaves by longjmp.
struct Writing {
    const PngKind *kind = nullptr;
    Bytes *out = nullptr;
    png_bytepp rows = nullptr;
    const png_color *palette = nullptr;
    const png_byte *alphas = nullptr;
};

void WriteBytes(png_structp png, png_bytep data, std::size_t length)
{
    Bytes &out = *static_cast<Writing *>(png_get_io_ptr(png))->out;
    out.insert(out.end(), data, data + length);
}

void FlushNothing(png_structp /*png*/)
{
}

bool WritePng(Writing &writing, png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    const PngKind &kind = *writing.kind;
    png_set_write_fn(png, &writing, WriteBytes, FlushNothing);
    // Indexes beyond a short palette are written as they are.
    png_set_check_for_invalid_index(png, 0);
    if (kind.filter != 0)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, kind.filter);
    png_set_IHDR(png, info, kind.width, kind.height, kind.bitDepth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, writing.palette, kind.paletteSize);
    if (kind.transparent > 0) {
        if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, writing.alphas, kind.transparent, nullptr);
        } else {
            // The colour of a pixel in the picture, so that some pixels are it.
            png_color_16 colour{};
            colour.gray = static_cast<png_uint_16>(Sample(kind, 5, 3, 0));
            colour.red = colour.gray;
            colour.green = static_cast<png_uint_16>(Sample(kind, 5, 3, 1));
            colour.blue = static_cast<png_uint_16>(Sample(kind, 5, 3, 2));
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    }
    if (kind.colourChunks) {
        // A gamma far from any screen's, unless sRGB, which must agree with it.
        if (!kind.srgb) {
            png_set_gAMA(png, info, 0.8);
            png_set_cHRM(png, info, 0.3127, 0.329, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06);
        }
        png_color_8 significant{};
        const auto bits =
            static_cast<png_byte>(kind.colourType == PNG_COLOR_TYPE_PALETTE ? 8 : kind.bitDepth);
        significant.red = significant.green = significant.blue = significant.gray =
            std::max<png_byte>(1, bits - 1);
        significant.alpha = bits;
        png_set_sBIT(png, info, &significant);
    }
    if (kind.srgb)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    png_write_image(png, writing.rows);
    png_write_end(png, info);
    return true;
}

Bytes MakePng(const PngKind &kind)
{
    std::vector<Bytes> rows;
    std::vector<png_bytep> rowPointers;
    for (png_uint_32 y = 0; y < kind.height; ++y)
        rows.push_back(RowOf(kind, y));
    for (Bytes &row : rows)
        rowPointers.push_back(row.data());
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    for (int i = 0; i < kind.paletteSize; ++i)
        palette.push_back({static_cast<png_byte>(i * 37 + 11), static_cast<png_byte>(200 - i * 3),
                           static_cast<png_byte>(i * 91)});
    for (int i = 0; i < kind.transparent; ++i)
        alphas.push_back(static_cast<png_byte>(i * 255 / std::max(1, kind.transparent - 1)));

    Bytes out;
    Writing writing{&kind, &out, rowPointers.data(), palette.data(), alphas.data()};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool written = WritePng(writing, png, info);
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(written);
    return out;
}

// --- chunks, to damage a file one chunk at a time -------------------------

struct Chunk {
    std::string type;
    Bytes data;
    bool badCrc = false;
};

// Appended in four bytes, the highest first.
void PutBe32(Bytes &out, std::uint32_t value)
{
    out.resize(out.size() + 4);
    testing::PutBe32(&out[out.size() - 4], value);
}

std::vector<Chunk> ChunksOf(const Bytes &png)
{
    std::vector<Chunk> chunks;
    for (const testing::ChunkAt &chunk : testing::ChunksOf(png)) {
        const auto data = chunk.Data(png);
        chunks.push_back({std::string(png.begin() + static_cast<std::ptrdiff_t>(chunk.at) + 4,
                                      png.begin() + static_cast<std::ptrdiff_t>(chunk.at) + 8),
                          Bytes(data.begin(), data.end())});
    }
    return chunks;
}

Bytes PngOf(const std::vector<Chunk> &chunks)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Chunk &chunk : chunks) {
        PutBe32(out, static_cast<std::uint32_t>(chunk.data.size()));
        const std::size_t typeAt = out.size();
        out.insert(out.end(), chunk.type.begin(), chunk.type.end());
        out.insert(out.end(), chunk.data.begin(), chunk.data.end());
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, &out[typeAt], static_cast<uInt>(out.size() - typeAt)));
        PutBe32(out, chunk.badCrc ? ~crc : crc);
    }
    return out;
}

std::vector<Chunk>::iterator Find(std::vector<Chunk> &chunks, const std::string &type)
{
    return std::find_if(chunks.begin(), chunks.end(),
                        [&](const Chunk &chunk) { return chunk.type == type; });
}

// The image data of a file, inflated: its rows, each a filter byte and its
// samples.
Bytes InflatedRows(const std::vector<Chunk> &chunks)
{
    Bytes deflated;
    for (const Chunk &chunk : chunks)
        if (chunk.type == "IDAT")
            deflated.insert(deflated.end(), chunk.data.begin(), chunk.data.end());
    Bytes raw(std::size_t{1} << 22);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &rawSize, deflated.data(), deflated.size()), Z_OK);
    raw.resize(rawSize);
    return raw;
}

// The file with its image data inflated, changed, and deflated again into one IDAT.
Bytes WithImageData(const Bytes &png, const std::function<void(Bytes &)> &change)
{
    std::vector<Chunk> chunks = ChunksOf(png);
    Bytes raw = InflatedRows(chunks);
    change(raw);
    Bytes again(compressBound(raw.size()));
    uLongf againSize = static_cast<uLongf>(again.size());
    EXPECT_EQ(compress(again.data(), &againSize, raw.data(), raw.size()), Z_OK);
    again.resize(againSize);
    chunks.erase(std::remove_if(chunks.begin(), chunks.end(),
                                [](const Chunk &chunk) { return chunk.type == "IDAT"; }),
                 chunks.end());
    chunks.insert(Find(chunks, "IEND"), Chunk{"IDAT", again});
    return PngOf(chunks);
}

Bytes WithChunks(const Bytes &png, const std::function<void(std::vector<Chunk> &)> &change)
{
    std::vector<Chunk> chunks = ChunksOf(png);
    change(chunks);
    return PngOf(chunks);
}

// A chunk placed right after IHDR.
Bytes WithChunkAfterHeader(const Bytes &png, Chunk chunk)
{
    return WithChunks(png, [&](std::vector<Chunk> &chunks) {
        chunks.insert(chunks.begin() + 1, std::move(chunk));
    });
}

Bytes Deflated(const Bytes &raw)
{
    Bytes out(compressBound(raw.size()));
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(compress(out.data(), &size, raw.data(), raw.size()), Z_OK);
    out.resize(size);
    return out;
}

// --- the two decoders ---------------------------------------------------

struct Decode {
    DecodeStatus status = DecodeStatus::Unreadable;
    DecodedPicture picture;
};

Decode ByLibpng(const Bytes &file, std::int32_t maxWidth = MaxWidth,
                std::int32_t maxHeight = MaxHeight)
{
    Decode decode;
    decode.status = DecodePng(file, maxWidth, maxHeight, decode.picture);
    return decode;
}

Decode ByQt(const Bytes &file, std::int32_t maxWidth = MaxWidth, std::int32_t maxHeight = MaxHeight)
{
    TestApplication<QCoreApplication>();
    Decode decode;
    decode.status = DecodeWithQtReader(file, maxWidth, maxHeight, decode.picture);
    return decode;
}

// The first sample where the two differ, for a message that shows where.
std::string FirstDifference(const Decode &ours, const Decode &qt)
{
    const auto &a = ours.picture.bgr;
    const auto &b = qt.picture.bgr;
    const auto [at, _] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (at == a.end() && a.size() == b.size())
        return "none";
    const auto offset = static_cast<std::size_t>(at - a.begin());
    const std::size_t pixel = offset / 3;
    const auto width = static_cast<std::size_t>(std::max(1, qt.picture.width));
    return "sample " + std::to_string(offset % 3) + " of pixel (" + std::to_string(pixel % width) +
           ", " + std::to_string(pixel / width) + "): ours " +
           (at == a.end() ? std::string("none") : std::to_string(*at)) + ", Qt's " +
           (offset < b.size() ? std::to_string(b[offset]) : std::string("none"));
}

void ExpectSameAsQt(const Bytes &file, std::int32_t maxWidth = MaxWidth,
                    std::int32_t maxHeight = MaxHeight)
{
    const Decode qt = ByQt(file, maxWidth, maxHeight);
    const Decode ours = ByLibpng(file, maxWidth, maxHeight);
    ASSERT_EQ(ours.status, qt.status);
    if (qt.status != DecodeStatus::Decoded)
        return;
    EXPECT_EQ(ours.picture.width, qt.picture.width);
    EXPECT_EQ(ours.picture.height, qt.picture.height);
    EXPECT_TRUE(ours.picture.bgr == qt.picture.bgr) << FirstDifference(ours, qt);

    // Offered the room of a frame's picture, the decoder draws the same
    // colours there as the picture's own pixels.
    static std::vector<std::uint32_t> room(FramePixels::Capacity);
    Decode drawn;
    drawn.picture.picture = room.data();
    ASSERT_EQ(DecodePng(file, maxWidth, maxHeight, drawn.picture), DecodeStatus::Decoded);
    ASSERT_TRUE(drawn.picture.drawn);
    EXPECT_TRUE(drawn.picture.bgr.empty());
    const auto pixels =
        static_cast<std::size_t>(qt.picture.width) * static_cast<std::size_t>(qt.picture.height);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t *bgr = qt.picture.bgr.data() + i * 3;
        wrong += room[i] != PicturePixel(bgr[2], bgr[1], bgr[0]);
    }
    EXPECT_EQ(wrong, 0u) << "pixels drawn otherwise than Qt's samples";
}

// --- every kind of PNG ------------------------------------------------------

std::vector<PngKind> Kinds()
{
    constexpr int Grey = PNG_COLOR_TYPE_GRAY;
    constexpr int GreyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA;
    constexpr int Palette = PNG_COLOR_TYPE_PALETTE;
    constexpr int Rgb = PNG_COLOR_TYPE_RGB;
    constexpr int Rgba = PNG_COLOR_TYPE_RGB_ALPHA;
    std::vector<PngKind> kinds = {
        // 256 x 256 pictures of 16 bits hold every value in every channel.
        // (16-bit colour with a tRNS colour has a test of its own.)
        {.colourType = Grey, .bitDepth = 16, .width = 256, .height = 256},
        {.colourType = Grey, .bitDepth = 16, .width = 256, .height = 256, .transparent = 1},
        {.colourType = GreyAlpha, .bitDepth = 16, .width = 256, .height = 256},
        {.colourType = Rgb, .bitDepth = 16, .width = 256, .height = 256},
        {.colourType = Rgba, .bitDepth = 16, .width = 256, .height = 256},
        {.colourType = Rgb, .transparent = 1},
        {.colourType = Rgba},
        {.colourType = GreyAlpha},
        // A palette of 3 colours leaves most indexes of 8, 4 and 2 bits beyond it.
        {.colourType = Palette, .paletteSize = 3},
        {.colourType = Palette, .paletteSize = 256},
        {.colourType = Palette, .paletteSize = 200, .transparent = 150},
        {.colourType = Palette, .paletteSize = 5, .transparent = 3},
        {.colourType = Palette, .bitDepth = 4, .paletteSize = 16},
        {.colourType = Palette, .bitDepth = 4, .paletteSize = 7},
        {.colourType = Palette, .bitDepth = 4, .paletteSize = 16, .transparent = 16},
        {.colourType = Palette, .bitDepth = 2, .paletteSize = 3},
        {.colourType = Palette, .bitDepth = 2, .paletteSize = 4, .transparent = 2},
        {.colourType = Palette, .bitDepth = 1, .paletteSize = 2},
        {.colourType = Palette, .bitDepth = 1, .paletteSize = 1},
        {.colourType = Palette, .bitDepth = 1, .paletteSize = 2, .transparent = 1},
    };
    for (const int depth : {1, 2, 4, 8}) {
        kinds.push_back({.colourType = Grey, .bitDepth = depth});
        kinds.push_back({.colourType = Grey, .bitDepth = depth, .transparent = 1});
    }
    kinds.push_back({.colourType = Rgb});
    // Interlaced, of sizes whose passes are partly empty, and with the
    // chunks that describe colour spaces, which change no sample.
    std::vector<PngKind> more;
    for (const PngKind &base : kinds) {
        PngKind interlaced = base;
        interlaced.interlaced = true;
        interlaced.width = base.width == 256 ? 256 : 13;
        interlaced.height = base.height == 256 ? 256 : 7;
        more.push_back(interlaced);
        PngKind described = base;
        described.colourChunks = true;
        more.push_back(described);
        described.srgb = true;
        more.push_back(described);
    }
    kinds.insert(kinds.end(), more.begin(), more.end());
    return kinds;
}

std::string KindName(const PngKind &kind)
{
    static constexpr std::array types{"Grey", "", "Rgb", "Palette", "GreyAlpha", "", "Rgba"};
    std::string name = std::string(types.at(static_cast<std::size_t>(kind.colourType))) +
                       std::to_string(kind.bitDepth) + "_" + std::to_string(kind.width) + "x" +
                       std::to_string(kind.height);
    if (kind.paletteSize > 0)
        name += "_Colours" + std::to_string(kind.paletteSize);
    if (kind.transparent > 0)
        name += "_Trns" + std::to_string(kind.transparent);
    if (kind.interlaced)
        name += "_Adam7";
    if (kind.colourChunks)
        name += "_Described";
    if (kind.srgb)
        name += "_Srgb";
    for (const auto &[filter, filterName] :
         {std::pair{PNG_FILTER_NONE, "None"}, std::pair{PNG_FILTER_SUB, "Sub"},
          std::pair{PNG_FILTER_UP, "Up"}, std::pair{PNG_FILTER_AVG, "Average"},
          std::pair{PNG_FILTER_PAETH, "Paeth"}})
        if (kind.filter == filter)
            name += std::string("_") + filterName;
    if (kind.filter == PNG_ALL_FILTERS)
        name += "_AnyFilter";
    if (kind.fewLevels)
        name += "_FewLevels";
    return name;
}

void PrintTo(const PngKind &kind, std::ostream *os)
{
    *os << KindName(kind);
}

class EveryKind : public ::testing::TestWithParam<PngKind> {};

// The kinds decoded without libpng: 8 bits, no palette, no transparent
// colour, not interlaced.
bool IsPlain(const PngKind &kind)
{
    return kind.bitDepth == 8 && kind.colourType != PNG_COLOR_TYPE_PALETTE && !kind.interlaced &&
           kind.transparent == 0;
}

bool DecodedPlainly(const Bytes &file)
{
    DecodedPicture picture;
    return DecodePlainPng(file, MaxWidth, MaxHeight, picture) == PlainPng::Decoded;
}

TEST_P(EveryKind, GivesQtsSamples)
{
    const Bytes png = MakePng(GetParam());
    ExpectSameAsQt(png);
    EXPECT_EQ(DecodedPlainly(png), IsPlain(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Table, EveryKind, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<PngKind> &info) {
                             return KindName(info.param);
                         });

// Every filter, on each kind decoded without libpng, at widths of one pixel
// and a few, and on noise and on few levels; and each row's filter chosen
// by libpng's writer, so that rows of one filter follow rows of another.
std::vector<PngKind> PlainKinds()
{
    std::vector<PngKind> kinds;
    for (const int colourType : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                 PNG_COLOR_TYPE_RGB_ALPHA})
        for (const int filter : {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                                 PNG_FILTER_PAETH, PNG_ALL_FILTERS}) {
            for (const auto &[width, height] : {std::pair{1U, 5U}, std::pair{5U, 4U}})
                kinds.push_back(
                    {.colourType = colourType, .width = width, .height = height, .filter = filter});
            for (const bool fewLevels : {false, true})
                kinds.push_back(
                    {.colourType = colourType, .filter = filter, .fewLevels = fewLevels});
        }
    return kinds;
}

class EveryFilter : public ::testing::TestWithParam<PngKind> {};

TEST_P(EveryFilter, GivesQtsSamples)
{
    const Bytes png = MakePng(GetParam());
    ASSERT_TRUE(DecodedPlainly(png));
    ExpectSameAsQt(png);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryFilter, ::testing::ValuesIn(PlainKinds()),
                         [](const ::testing::TestParamInfo<PngKind> &info) {
                             return KindName(info.param);
                         });

// The rows of a picture that libpng wrote unfiltered, filtered anew, row y
// by filters[y] (0 for none to 4 for Paeth), as PNG defines the filters: a
// writer may choose any filter for any row.
Bytes Refiltered(const PngKind &kind, const std::vector<std::uint8_t> &filters)
{
    PngKind unfiltered = kind;
    unfiltered.filter = PNG_FILTER_NONE;
    const auto bpp = static_cast<std::size_t>(Channels(kind.colourType));
    const std::size_t rowBytes = kind.width * bpp;
    return WithImageData(MakePng(unfiltered), [&](Bytes &raw) {
        const Bytes samples = raw;
        for (std::size_t y = 0; y < kind.height; ++y) {
            const std::uint8_t *row = &samples[y * (1 + rowBytes) + 1];
            const std::uint8_t *above = y > 0 ? row - (1 + rowBytes) : nullptr;
            std::uint8_t *out = &raw[y * (1 + rowBytes)];
            out[0] = filters.at(y);
            for (std::size_t i = 0; i < rowBytes; ++i) {
                const int a = i >= bpp ? row[i - bpp] : 0;
                const int b = above != nullptr ? above[i] : 0;
                const int c = above != nullptr && i >= bpp ? above[i - bpp] : 0;
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                const std::array predicted{0, a, b, (a + b) / 2, paeth};
                out[1 + i] = static_cast<std::uint8_t>(row[i] - predicted.at(out[0]));
            }
        }
    });
}

// Rows that predict by Paeth are unfiltered several side by side, each
// some pixels behind the one above: runs of them of every length up to
// twice the most taken at once, and longer, the first at the top and one
// at the bottom, between rows of the other filters, which read a run's
// last row as theirs above; at widths of one pixel, of fewer pixels than
// the rows of a run lag behind each other and about as many, and of the
// widest frame; on noise and on few levels, where predictors tie.
struct PaethRunsCase {
    int colourType;
    png_uint_32 width;
    bool fewLevels;
};

std::vector<PaethRunsCase> PaethRunsCases()
{
    std::vector<PaethRunsCase> cases;
    for (const int colourType : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                 PNG_COLOR_TYPE_RGB_ALPHA})
        for (const png_uint_32 width : {1U, 2U, 3U, 5U, 13U, 14U, 15U, 16U, 31U, 2048U})
            for (const bool fewLevels : {false, true})
                cases.push_back({colourType, width, fewLevels});
    return cases;
}

void PrintTo(const PaethRunsCase &runs, std::ostream *os)
{
    *os << "colour type " << runs.colourType << ", " << runs.width << " wide"
        << (runs.fewLevels ? ", few levels" : "");
}

class PaethRuns : public ::testing::TestWithParam<PaethRunsCase> {};

TEST_P(PaethRuns, GiveQtsSamples)
{
    constexpr std::uint8_t Paeth = 4;
    std::vector<std::uint8_t> filters;
    std::uint8_t other = 0;
    for (const std::size_t run : {3, 1, 2, 4, 5, 6, 7, 8, 9, 12, 16, 17, 5}) {
        if (!filters.empty()) {
            filters.push_back(other);
            other = static_cast<std::uint8_t>((other + 1) % Paeth);
        }
        filters.insert(filters.end(), run, Paeth);
    }
    const PngKind kind{.colourType = GetParam().colourType,
                       .width = GetParam().width,
                       .height = static_cast<png_uint_32>(filters.size()),
                       .fewLevels = GetParam().fewLevels};
    const Bytes png = Refiltered(kind, filters);
    ASSERT_TRUE(DecodedPlainly(png));
    ExpectSameAsQt(png);
}

std::string PaethRunsName(const ::testing::TestParamInfo<PaethRunsCase> &info)
{
    static constexpr std::array types{"Grey", "", "Rgb", "", "GreyAlpha", "", "Rgba"};
    return std::string(types.at(static_cast<std::size_t>(info.param.colourType))) + "_" +
           std::to_string(info.param.width) + "Wide" + (info.param.fewLevels ? "_FewLevels" : "");
}

INSTANTIATE_TEST_SUITE_P(Table, PaethRuns, ::testing::ValuesIn(PaethRunsCases()), PaethRunsName);

// Qt's reader lays 16-bit colour with a tRNS colour out as four channels
// where libpng gives it three, and loads scrambled pixels and memory it never
// wrote; its samples are the colours stored, as the file without tRNS gives.
TEST(Rgb16WithTrnsColour, GivesTheColoursStored)
{
    for (const bool interlaced : {false, true}) {
        const Bytes png = MakePng({.colourType = PNG_COLOR_TYPE_RGB,
                                   .bitDepth = 16,
                                   .width = 256,
                                   .height = 256,
                                   .interlaced = interlaced,
                                   .transparent = 1});
        const Decode ours = ByLibpng(png);
        const Decode qt =
            ByQt(WithChunks(png, [](std::vector<Chunk> &c) { c.erase(Find(c, "tRNS")); }));
        ASSERT_EQ(ours.status, DecodeStatus::Decoded);
        ASSERT_EQ(qt.status, DecodeStatus::Decoded);
        EXPECT_TRUE(ours.picture.bgr == qt.picture.bgr) << FirstDifference(ours, qt);
    }
}

// --- damaged files ------------------------------------------------------

Bytes Plain()
{
    return MakePng({.colourType = PNG_COLOR_TYPE_RGB});
}

Bytes Paletted()
{
    return MakePng({.colourType = PNG_COLOR_TYPE_PALETTE, .paletteSize = 16});
}

void FlipCrc(std::vector<Chunk> &chunks, const char *type)
{
    Find(chunks, type)->badCrc = true;
}

// The header's height set to `height`, the image data left as it is.
Bytes WithHeight(const Bytes &png, std::uint32_t height)
{
    return WithChunks(png, [&](std::vector<Chunk> &chunks) {
        Bytes &header = chunks.front().data;
        Bytes field;
        PutBe32(field, height);
        std::copy(field.begin(), field.end(), header.begin() + 4);
    });
}

struct DamageCase {
    const char *name;
    std::function<Bytes()> make;
    DecodeStatus status; // Qt's and ours
    // Where versions of libpng, and so of Qt's reader, give other verdicts:
    // the load's own, the same on each, and Qt's of the day not asked.
    bool ownRule = false;
};

const DamageCase DamageCases[] = {
    // Errors: libpng stops, and so does Qt's reader.
    {"HeaderCrc", [] { return WithChunks(Plain(), [](auto &c) { FlipCrc(c, "IHDR"); }); },
     DecodeStatus::Unreadable},
    {"PaletteCrc", [] { return WithChunks(Paletted(), [](auto &c) { FlipCrc(c, "PLTE"); }); },
     DecodeStatus::Unreadable},
    {"ImageDataCrc", [] { return WithChunks(Plain(), [](auto &c) { FlipCrc(c, "IDAT"); }); },
     DecodeStatus::Unreadable},
    // libpng 1.6.48 takes these, 1.6.39 stops at the first: refused.
    {"EndCrc", [] { return WithChunks(Plain(), [](auto &c) { FlipCrc(c, "IEND"); }); },
     DecodeStatus::Unreadable, true},
    {"EndCrcOfPalettePicture",
     [] { return WithChunks(Paletted(), [](auto &c) { FlipCrc(c, "IEND"); }); },
     DecodeStatus::Unreadable, true},
    // libpng 1.6.39 takes these as unknown chunks, 1.6.48 stops at them:
    // refused, before the image data and after it.
    {"ReservedBitInName",
     [] {
         return WithChunkAfterHeader(Plain(), {"prvt", {1, 2, 3, 4}});
     },
     DecodeStatus::Unreadable, true},
    {"ReservedBitInNameOfPalettePicture",
     [] {
         return WithChunks(Paletted(), [](auto &c) {
             c.insert(Find(c, "IEND"), Chunk{"tEsT", {1, 2, 3}});
         });
     },
     DecodeStatus::Unreadable, true},
    {"ZlibHeader",
     [] { return WithChunks(Plain(), [](auto &c) { Find(c, "IDAT")->data[0] ^= 0xFF; }); },
     DecodeStatus::Unreadable},
    {"DeflateData",
     [] {
         return WithChunks(Plain(), [](auto &c) {
             Bytes &data = Find(c, "IDAT")->data;
             std::fill(data.begin() + 2, data.begin() + 40, std::uint8_t{0xFF});
         });
     },
     DecodeStatus::Unreadable},
    {"ZlibChecksum",
     [] { return WithChunks(Plain(), [](auto &c) { Find(c, "IDAT")->data.back() ^= 0x5A; }); },
     DecodeStatus::Unreadable},
    {"NoImageData", [] { return WithChunks(Plain(), [](auto &c) { c.erase(Find(c, "IDAT")); }); },
     DecodeStatus::Unreadable},
    {"ImageDataCutShort",
     [] {
         return WithChunks(Plain(), [](auto &c) {
             Bytes &data = Find(c, "IDAT")->data;
             data.resize(data.size() / 2);
         });
     },
     DecodeStatus::Unreadable},
    {"ImageDataEmpty",
     [] { return WithChunks(Plain(), [](auto &c) { Find(c, "IDAT")->data.clear(); }); },
     DecodeStatus::Unreadable},
    // A whole zlib stream, of fewer rows than the header says.
    {"TooLittleImageData", [] { return WithHeight(Plain(), 60); }, DecodeStatus::Unreadable},
    {"BadFilterType",
     // The filter byte of row 7: each row is a filter byte and 64 pixels.
     [] {
         return WithImageData(Plain(), [](Bytes &raw) { raw[std::size_t{64 * 3 + 1} * 7] = 9; });
     },
     DecodeStatus::Unreadable},
    {"RowsCutFromData",
     [] { return WithImageData(Plain(), [](Bytes &raw) { raw.resize(raw.size() - 100); }); },
     DecodeStatus::Unreadable},
    {"UnknownCriticalChunk",
     [] {
         return WithChunkAfterHeader(Plain(), {"XXXX", {1, 2, 3}});
     },
     DecodeStatus::Unreadable},
    {"UnknownCriticalChunkAfterImage",
     [] {
         return WithChunks(Plain(), [](auto &c) {
             c.insert(Find(c, "IEND"), Chunk{"XXXX", {1, 2, 3}});
         });
     },
     DecodeStatus::Unreadable},
    {"ChunkNameNotLetters",
     [] {
         return WithChunkAfterHeader(Plain(), {"te_t", {1, 2, 3}});
     },
     DecodeStatus::Unreadable},
    {"BadBitDepth", [] { return WithChunks(Plain(), [](auto &c) { c.front().data[8] = 5; }); },
     DecodeStatus::Unreadable},
    {"ZeroWidth", [] { return WithChunks(Plain(), [](auto &c) { c.front().data[3] = 0; }); },
     DecodeStatus::Unreadable},
    {"PaletteMissing",
     [] { return WithChunks(Paletted(), [](auto &c) { c.erase(Find(c, "PLTE")); }); },
     DecodeStatus::Unreadable},
    // Warnings and benign errors: the file loads, as the file stores it.
    {"TooMuchImageData", [] { return WithHeight(Plain(), 40); }, DecodeStatus::Decoded},
    {"DataAfterStream",
     [] { return WithImageData(Plain(), [](Bytes &raw) { raw.insert(raw.end(), 300, 0); }); },
     DecodeStatus::Decoded},
    {"ExtraImageDataChunk",
     [] {
         return WithChunks(Plain(), [](auto &c) {
             c.insert(Find(c, "IEND"), Chunk{"IDAT", Deflated({1, 2, 3})});
         });
     },
     DecodeStatus::Decoded},
    {"AncillaryCrc",
     [] {
         return WithChunkAfterHeader(Plain(), {"tEXt", {'a', 0, 'b'}, true});
     },
     DecodeStatus::Decoded},
    {"UnknownAncillaryChunk",
     [] {
         return WithChunkAfterHeader(Plain(), {"prVt", {1, 2, 3, 4}});
     },
     DecodeStatus::Decoded},
    {"BadProfile",
     [] {
         Bytes data = {'s', 'R', 'G', 'B', 0, 0};
         const Bytes profile = Deflated(Bytes(200, 7));
         data.insert(data.end(), profile.begin(), profile.end());
         return WithChunkAfterHeader(Plain(), {"iCCP", data});
     },
     DecodeStatus::Decoded},
    {"ProfileNotDeflated",
     [] {
         return WithChunkAfterHeader(Plain(), {"iCCP", {'x', 0, 0, 1, 2, 3}});
     },
     DecodeStatus::Decoded},
    {"BadRenderingIntent",
     [] {
         return WithChunkAfterHeader(Plain(), {"sRGB", {9}});
     },
     DecodeStatus::Decoded},
    {"ZeroGamma",
     [] {
         return WithChunkAfterHeader(Plain(), {"gAMA", {0, 0, 0, 0}});
     },
     DecodeStatus::Decoded},
    {"ShortChromaticities",
     [] {
         return WithChunkAfterHeader(Plain(), {"cHRM", {1, 2}});
     },
     DecodeStatus::Decoded},
    {"BadSignificantBits",
     [] {
         return WithChunkAfterHeader(Plain(), {"sBIT", {0, 9, 20}});
     },
     DecodeStatus::Decoded},
    {"TooManyAlphas",
     [] {
         return WithChunks(Paletted(), [](auto &c) {
             c.insert(Find(c, "IDAT"), Chunk{"tRNS", Bytes(40, 9)});
         });
     },
     DecodeStatus::Decoded},
    // A tRNS grey beyond the depth's greys makes none transparent.
    {"GreyTrnsBeyondDepth",
     [] {
         return WithChunks(MakePng({.colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 2}),
                           [](auto &c) {
                               c.insert(Find(c, "IDAT"), Chunk{"tRNS", {0, 5}});
                           });
     },
     DecodeStatus::Decoded},
    {"Grey8TrnsBeyondDepth",
     [] {
         return WithChunks(MakePng({.colourType = PNG_COLOR_TYPE_GRAY}), [](auto &c) {
             c.insert(Find(c, "IDAT"), Chunk{"tRNS", {1, 0}});
         });
     },
     DecodeStatus::Decoded},
    {"TextAfterImage",
     [] {
         return WithChunks(Plain(), [](auto &c) {
             c.insert(Find(c, "IEND"), Chunk{"tEXt", {'k', 0, 'v'}});
         });
     },
     DecodeStatus::Decoded},
    {"BytesAfterEnd",
     [] {
         Bytes png = Plain();
         png.insert(png.end(), {1, 2, 3, 4, 5});
         return png;
     },
     DecodeStatus::Decoded},
};

void PrintTo(const DamageCase &damage, std::ostream *os)
{
    *os << damage.name;
}

class Damaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damaged, IsTakenAsQtTakesItOrByTheLoadsOwnRule)
{
    const Bytes png = GetParam().make();
    EXPECT_EQ(ByLibpng(png).status, GetParam().status);
    if (!GetParam().ownRule)
        ExpectSameAsQt(png);
}

// libpng's own messages go nowhere: a refused or warned-about file prints
// nothing.
TEST(Damaged, PrintNothing)
{
    ::testing::internal::CaptureStderr();
    for (const DamageCase &damage : DamageCases)
        ByLibpng(damage.make());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, Damaged, ::testing::ValuesIn(DamageCases),
                         [](const ::testing::TestParamInfo<DamageCase> &info) {
                             return std::string(info.param.name);
                         });

// The image data cut into chunks of 7 bytes, an empty one among them, so that
// rows, the end of the zlib stream and its checksum fall across chunks.
TEST(ImageData, SpreadOverManyChunksDecodesPlainly)
{
    const Bytes png = WithChunks(
        MakePng({.colourType = PNG_COLOR_TYPE_RGB_ALPHA, .fewLevels = true}),
        [](std::vector<Chunk> &chunks) {
            Bytes deflated;
            for (const Chunk &chunk : chunks)
                if (chunk.type == "IDAT")
                    deflated.insert(deflated.end(), chunk.data.begin(), chunk.data.end());
            std::erase_if(chunks, [](const Chunk &chunk) { return chunk.type == "IDAT"; });
            std::vector<Chunk> pieces;
            for (std::size_t at = 0; at < deflated.size(); at += 7) {
                const auto from = deflated.begin() + static_cast<std::ptrdiff_t>(at);
                pieces.push_back(
                    {"IDAT", Bytes(from, from + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                    7, deflated.size() - at)))});
                if (at == 14)
                    pieces.push_back({"IDAT", {}});
            }
            chunks.insert(Find(chunks, "IEND"), pieces.begin(), pieces.end());
        });
    EXPECT_TRUE(DecodedPlainly(png));
    ExpectSameAsQt(png);
}

// A zlib stream of one fixed-code block whose length code is 286, which
// deflate does not define and zlib refuses: libdeflate reads it as 285, a
// copy of 258 bytes.  The plain path takes the file where libpng alone
// refuses it (PlainPng.cpp says why this is left); it must take it the same
// way with the libdeflate of every release, 258 copies of the grey before.
TEST(ImageData, LengthCodeThatDeflateLacksIsTakenAsLibdeflateReadsIt)
{
    // Bits are packed from each byte's lowest; Huffman codes go in from
    // their highest bit, the block header's fields from their lowest.
    std::vector<bool> bits;
    const auto field = [&bits](unsigned value, int count) {
        for (int i = 0; i < count; ++i)
            bits.push_back(((value >> i) & 1U) != 0);
    };
    const auto code = [&bits](unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bits.push_back(((value >> i) & 1U) != 0);
    };
    field(1, 1);               // the last block
    field(1, 2);               // of the fixed codes
    code(0x30 + 0, 8);         // literal 0: the row's filter, none
    code(0x30 + 65, 8);        // literal 65: the first grey
    code(0xC0 + 286 - 280, 8); // length code 286
    code(0, 5);                // distance 1
    code(0, 7);                // the end of the block
    Bytes stream = {0x78, 0x01};
    for (std::size_t at = 0; at < bits.size(); at += 8) {
        std::uint8_t byte = 0;
        for (std::size_t i = 0; i < 8 && at + i < bits.size(); ++i)
            byte = static_cast<std::uint8_t>(byte | (bits[at + i] ? 1U << i : 0U));
        stream.push_back(byte);
    }
    constexpr std::uint32_t Width = 1 + 258; // the first grey and its copies
    Bytes row(1 + Width, 65);
    row[0] = 0;
    PutBe32(stream,
            static_cast<std::uint32_t>(adler32(1, row.data(), static_cast<uInt>(row.size()))));

    Bytes header;
    PutBe32(header, Width);
    PutBe32(header, 1);
    header.insert(header.end(), {8, PNG_COLOR_TYPE_GRAY, 0, 0, 0});
    const Bytes png = PngOf({{"IHDR", header}, {"IDAT", stream}, {"IEND", {}}});

    Decode alone;
    alone.status = DecodePngWithLibpng(png, MaxWidth, MaxHeight, alone.picture);
    EXPECT_EQ(alone.status, DecodeStatus::Unreadable) << "zlib refuses the length code";
    EXPECT_TRUE(DecodedPlainly(png));
    const Decode ours = ByLibpng(png);
    ASSERT_EQ(ours.status, DecodeStatus::Decoded);
    EXPECT_EQ(ours.picture.width, static_cast<std::int32_t>(Width));
    EXPECT_EQ(ours.picture.height, 1);
    EXPECT_TRUE(ours.picture.bgr == DecodedRows(std::size_t{Width} * 3, 65));
}

// Damage anywhere in a plain file: in its bytes (its CRCs then fail), in
// its chunks with their CRCs made right, or in its image data before
// deflating it again.  Each file must decode as libpng alone decodes it,
// to the status and the sample: where the plain decoder has the least
// doubt, libpng decides.
TEST(ImageData, DamagedAnywhereDecodesAsLibpngAlone)
{
    // Chunks that change no sample before the image data and after it.
    const Bytes originals[] = {
        WithChunks(
            MakePng(
                {.colourType = PNG_COLOR_TYPE_RGB, .width = 9, .height = 6, .colourChunks = true}),
            [](std::vector<Chunk> &chunks) {
                chunks.insert(Find(chunks, "IEND"), Chunk{"tEXt", {'k', 0, 'v'}});
            }),
        MakePng(
            {.colourType = PNG_COLOR_TYPE_GRAY_ALPHA, .width = 7, .height = 5, .fewLevels = true}),
    };
    std::uint32_t seed = 12345;
    auto next = [&seed](std::size_t below) {
        seed = seed * 1664525U + 1013904223U;
        return static_cast<std::size_t>((seed >> 8) % below);
    };
    // A few bytes changed, taken out or put in.
    auto damage = [&next](Bytes &bytes) {
        for (std::size_t c = 1 + next(3); c > 0 && !bytes.empty(); --c) {
            const std::size_t at = next(bytes.size());
            const auto where = bytes.begin() + static_cast<std::ptrdiff_t>(at);
            switch (next(4)) {
            case 0:
                bytes[at] ^= static_cast<std::uint8_t>(1U << next(8));
                break;
            case 1:
                bytes[at] = static_cast<std::uint8_t>(next(256));
                break;
            case 2:
                bytes.erase(where);
                break;
            default:
                bytes.insert(where, static_cast<std::uint8_t>(next(256)));
                break;
            }
        }
    };
    int plain = 0;
    int refused = 0;
    for (const Bytes &original : originals)
        for (int round = 0; round < 3000; ++round) {
            Bytes file = original;
            switch (round % 3) {
            case 0:
                damage(file);
                break;
            case 1:
                file = WithChunks(original, [&](std::vector<Chunk> &chunks) {
                    Chunk &chunk = chunks[next(chunks.size())];
                    if (next(4) == 0)
                        chunk.type[next(4)] = static_cast<char>('A' + next(58));
                    else
                        damage(chunk.data);
                });
                break;
            default:
                file = WithImageData(original, damage);
                break;
            }
            Decode alone;
            alone.status = DecodePngWithLibpng(file, MaxWidth, MaxHeight, alone.picture);
            const Decode ours = ByLibpng(file);
            ASSERT_EQ(ours.status, alone.status) << "round " << round;
            if (alone.status == DecodeStatus::Decoded) {
                ASSERT_TRUE(ours.picture.bgr == alone.picture.bgr) << "round " << round;
            }
            plain += DecodedPlainly(file);
            refused += alone.status != DecodeStatus::Decoded;
        }
    // Both outcomes are met, and the plain decoder took files of each kind.
    EXPECT_GT(plain, 500);
    EXPECT_GT(refused, 500);
}

// What an inflate of the whole stream at once could take wrongly: rows one
// byte short or one byte over, a second stream after the first; the stream
// in one chunk, read where it lies, or in three with an empty one between
// them, joined, and then with the last one's CRC failing.  Each file must
// decode as libpng alone decodes it.
struct StreamCase {
    const char *name;
    std::function<void(Bytes &)> rows;   // the rows before they are deflated
    std::function<void(Bytes &)> stream; // the zlib stream after
    DecodeStatus status;                 // of its chunks sound
    bool plain;                          // taken without libpng, its chunks sound
};

const StreamCase StreamCases[] = {
    {"Whole", nullptr, nullptr, DecodeStatus::Decoded, true},
    {"RowsOneByteShort", [](Bytes &rows) { rows.pop_back(); }, nullptr, DecodeStatus::Unreadable,
     false},
    {"RowsOneByteOver", [](Bytes &rows) { rows.push_back(0); }, nullptr, DecodeStatus::Decoded,
     false},
    {"SecondStreamAfterTheFirst", nullptr,
     [](Bytes &stream) {
         const Bytes second = Deflated({1, 2, 3});
         stream.insert(stream.end(), second.begin(), second.end());
     },
     DecodeStatus::Decoded, false},
};

TEST(ImageData, WholeStreamDecodesAsLibpngAlone)
{
    const Bytes original = MakePng({.colourType = PNG_COLOR_TYPE_RGB, .filter = PNG_ALL_FILTERS});
    enum class Layout { OneChunk, ThreeChunks, LastCrcFails };
    for (const StreamCase &c : StreamCases)
        for (const Layout layout : {Layout::OneChunk, Layout::ThreeChunks, Layout::LastCrcFails}) {
            SCOPED_TRACE(std::string(c.name) + ", layout " + std::to_string(int(layout)));
            const Bytes file = WithChunks(original, [&](std::vector<Chunk> &chunks) {
                Bytes rows = InflatedRows(chunks);
                if (c.rows)
                    c.rows(rows);
                Bytes stream = Deflated(rows);
                if (c.stream)
                    c.stream(stream);
                std::erase_if(chunks, [](const Chunk &chunk) { return chunk.type == "IDAT"; });
                std::vector<Chunk> pieces = {{"IDAT", stream}};
                if (layout != Layout::OneChunk) {
                    const auto half =
                        stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2);
                    pieces = {{"IDAT", Bytes(stream.begin(), half)},
                              {"IDAT", {}},
                              {"IDAT", Bytes(half, stream.end()), layout == Layout::LastCrcFails}};
                }
                chunks.insert(Find(chunks, "IEND"), pieces.begin(), pieces.end());
            });
            const bool sound = layout != Layout::LastCrcFails;
            Decode alone;
            alone.status = DecodePngWithLibpng(file, MaxWidth, MaxHeight, alone.picture);
            const Decode ours = ByLibpng(file);
            EXPECT_EQ(alone.status, sound ? c.status : DecodeStatus::Unreadable);
            ASSERT_EQ(ours.status, alone.status);
            EXPECT_TRUE(ours.picture.bgr == alone.picture.bgr);
            EXPECT_EQ(DecodedPlainly(file), sound && c.plain);
        }
}

// --- sizes and the picture's memory ----------------------------------------

TEST(Limits, AreJudgedAsQtJudgesThem)
{
    const Bytes png = MakePng({.colourType = PNG_COLOR_TYPE_RGB, .width = 40, .height = 30});
    const Bytes interlaced =
        MakePng({.colourType = PNG_COLOR_TYPE_RGB, .width = 40, .height = 30, .interlaced = true});
    struct Row {
        std::int32_t maxWidth, maxHeight;
        DecodeStatus status;
    };
    for (const Row row : {Row{40, 30, DecodeStatus::Decoded}, Row{39, 30, DecodeStatus::TooWide},
                          Row{40, 29, DecodeStatus::TooHigh}, Row{39, 29, DecodeStatus::TooWide}})
        for (const Bytes *file : {&png, &interlaced}) {
            SCOPED_TRACE(std::to_string(row.maxWidth) + " x " + std::to_string(row.maxHeight));
            EXPECT_EQ(ByLibpng(*file, row.maxWidth, row.maxHeight).status, row.status);
            ExpectSameAsQt(*file, row.maxWidth, row.maxHeight);
        }
}

// The caller keeps one picture for the window's life: a smaller picture
// after a larger one decodes into the same memory.
TEST(Picture, KeepsItsMemory)
{
    DecodedPicture picture;
    ASSERT_EQ(DecodePng(MakePng({.width = 64, .height = 48}), MaxWidth, MaxHeight, picture),
              DecodeStatus::Decoded);
    const std::uint8_t *memory = picture.bgr.data();
    const std::size_t capacity = picture.bgr.capacity();
    const Bytes smaller = MakePng({.colourType = PNG_COLOR_TYPE_GRAY, .width = 20, .height = 10});
    ASSERT_EQ(DecodePng(smaller, MaxWidth, MaxHeight, picture), DecodeStatus::Decoded);
    EXPECT_EQ(picture.bgr.data(), memory);
    EXPECT_EQ(picture.bgr.capacity(), capacity);
    EXPECT_EQ(picture.bgr.size(), std::size_t{20} * 10 * 3);
    EXPECT_TRUE(picture.bgr == ByQt(smaller).picture.bgr);
}

// --- the whole frame reader -------------------------------------------------

// Today's decoder before PNG went to libpng: Qt's reader for PNG.
class QtReaderForPng final : public PictureDecoder {
public:
    DecodeStatus Decode(PictureFormat format, std::span<const std::uint8_t> file,
                        std::int32_t maxWidth, std::int32_t maxHeight,
                        DecodedPicture &picture) override
    {
        if (format == PictureFormat::Png)
            return DecodeWithQtReader(file, maxWidth, maxHeight, picture);
        return QtPictureDecoder().Decode(format, file, maxWidth, maxHeight, picture);
    }
};

struct Frame {
    FrameResult result;
    std::vector<std::int32_t> samples; // the store's corner of the frame's size
};

Frame ReadThrough(PictureDecoder &decoder, const Bytes &file)
{
    TestApplication<QCoreApplication>();
    testing::Mark(256, 256);
    MemoryByteSource source(file);
    Frame frame;
    frame.result = ReadFrame(source, testing::Store(), MaxWidth, MaxHeight, &decoder);
    for (std::int32_t x = 0; x < 256; ++x)
        frame.samples.insert(frame.samples.end(), testing::Store().Column(x),
                             testing::Store().Column(x) + std::size_t{256} * 3);
    return frame;
}

struct FrameCase {
    const char *name;
    std::function<Bytes()> make;
};

const FrameCase FrameCases[] = {
    {"Palette4Short",
     [] {
         return MakePng({.colourType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 4, .paletteSize = 7});
     }},
    {"Grey2Trns",
     [] { return MakePng({.colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 2, .transparent = 1}); }},
    {"Rgba16Adam7",
     [] {
         return MakePng({.colourType = PNG_COLOR_TYPE_RGB_ALPHA,
                         .bitDepth = 16,
                         .width = 256,
                         .height = 256,
                         .interlaced = true});
     }},
    {"TooWide",
     [] { return MakePng({.colourType = PNG_COLOR_TYPE_GRAY, .width = 2049, .height = 2}); }},
    {"TooHigh",
     [] { return MakePng({.colourType = PNG_COLOR_TYPE_GRAY, .width = 2, .height = 1537}); }},
    {"ImageDataCrc", [] { return WithChunks(Plain(), [](auto &c) { FlipCrc(c, "IDAT"); }); }},
    {"CutBeforeEnd",
     [] {
         Bytes png = Plain();
         png.resize(png.size() - 12);
         return png;
     }},
};

void PrintTo(const FrameCase &frame, std::ostream *os)
{
    *os << frame.name;
}

class ThroughTheReader : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ThroughTheReader, StoresWhatQtsReaderStored)
{
    const Bytes png = GetParam().make();
    QtReaderForPng before;
    const Frame expected = ReadThrough(before, png);
    QtPictureDecoder now;
    const Frame frame = ReadThrough(now, png);
    EXPECT_EQ(frame.result.fault, expected.result.fault);
    EXPECT_EQ(frame.result.detail, expected.result.detail);
    EXPECT_EQ(frame.result.width, expected.result.width);
    EXPECT_EQ(frame.result.height, expected.result.height);
    EXPECT_EQ(frame.result.format, PictureFormat::Png);
    EXPECT_TRUE(frame.samples == expected.samples);
}

INSTANTIATE_TEST_SUITE_P(Table, ThroughTheReader, ::testing::ValuesIn(FrameCases),
                         [](const ::testing::TestParamInfo<FrameCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace stereoaim
