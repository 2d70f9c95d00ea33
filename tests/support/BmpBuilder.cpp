#include "support/BmpBuilder.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace stereoaim::testing {

namespace {

void Put16(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::int32_t Magnitude(std::int32_t v) { return v < 0 ? -v : v; }

} // namespace

Bgr PatternPixel(std::int32_t x, std::int32_t y)
{
    return {static_cast<std::uint8_t>(x * 7 + y * 3 + 1),
            static_cast<std::uint8_t>(x * 5 + y * 11 + 2),
            static_cast<std::uint8_t>(x + y * 13 + (x >> 8) * 17 + (y >> 8) * 29 + 3)};
}

std::size_t RowStride(std::int32_t width, std::uint16_t bitsPerPixel)
{
    const std::size_t bits = static_cast<std::size_t>(Magnitude(width)) * bitsPerPixel;
    return (bits + 31) / 32 * 4;
}

std::size_t PixelDataOffset(const BmpLayout &layout)
{
    return 14 + layout.infoHeaderSize + layout.gap;
}

std::vector<std::uint8_t> MakeBmp(const BmpLayout &layout)
{
    if (layout.bitsPerPixel != 24 && layout.bitsPerPixel != 32)
        throw std::invalid_argument("MakeBmp writes 24 and 32 bits per pixel only");
    const std::int32_t width = Magnitude(layout.width);
    const std::int32_t rows = Magnitude(layout.height);
    const std::size_t stride = RowStride(width, layout.bitsPerPixel);
    const std::size_t offset = PixelDataOffset(layout);
    const std::size_t size = offset + stride * static_cast<std::size_t>(rows);
    std::vector<std::uint8_t> out(size, 0);

    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(size));
    Put32(out, 10,
          layout.recordedOffset >= 0 ? static_cast<std::uint32_t>(layout.recordedOffset)
                                   : static_cast<std::uint32_t>(offset));
    Put32(out, 14, layout.infoHeaderSize);
    const std::int32_t storedHeight = layout.topDown ? -rows : layout.height;
    if (layout.infoHeaderSize == 12) {
        Put16(out, 18, static_cast<std::uint32_t>(layout.width));
        Put16(out, 20, static_cast<std::uint32_t>(storedHeight));
        Put16(out, 22, 1);
        Put16(out, 24, layout.bitsPerPixel);
    } else {
        Put32(out, 18, static_cast<std::uint32_t>(layout.width));
        Put32(out, 22, static_cast<std::uint32_t>(storedHeight));
        Put16(out, 26, 1);
        Put16(out, 28, layout.bitsPerPixel);
        Put32(out, 30, layout.compression);
        Put32(out, 34, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(rows)));
        Put32(out, 38, 2835); // 72 dpi
        Put32(out, 42, 2835);
    }

    const std::size_t pixelBytes = layout.bitsPerPixel / 8;
    for (std::int32_t fileRow = 0; fileRow < rows; ++fileRow) {
        const std::int32_t y = layout.topDown ? rows - 1 - fileRow : fileRow;
        std::size_t at = offset + static_cast<std::size_t>(fileRow) * stride;
        const std::size_t rowEnd = at + stride;
        for (std::int32_t x = 0; x < width; ++x, at += pixelBytes) {
            const Bgr colour = layout.pixel(x, y);
            out[at] = colour.blue;
            out[at + 1] = colour.green;
            out[at + 2] = colour.red;
            if (pixelBytes == 4)
                out[at + 3] = 255;
        }
        for (; at < rowEnd; ++at)
            out[at] = layout.padByte;
    }
    return out;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t length)
{
    if (length < bytes.size())
        bytes.resize(length);
    return bytes;
}

std::vector<std::uint8_t> PngSignatureFile()
{
    constexpr std::uint8_t head[] = {0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A,
                                     0x00, 0x00, 0x00, 0x0D, 'I',  'H',  'D',  'R',
                                     0x00, 0x00, 0x02, 0x80, 0x00, 0x00, 0x01, 0xE0,
                                     0x08, 0x02, 0x00, 0x00, 0x00};
    std::vector<std::uint8_t> out(64, 0);
    std::copy(std::begin(head), std::end(head), out.begin());
    return out;
}

std::filesystem::path PathOf(const std::string &name)
{
    return std::u8string(name.begin(), name.end());
}

std::string NameOf(const std::filesystem::path &path)
{
    const std::u8string name = path.u8string();
    return {name.begin(), name.end()};
}

TempFile::TempFile(std::span<const std::uint8_t> bytes, const std::string &suffix)
{
    // A name that no other test program running meanwhile picks: a random
    // part drawn once per program, and a count.
    static const std::string drawn = std::to_string(std::random_device{}());
    static std::atomic<unsigned> count{0};
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        PathOf("stereoaim-" + drawn + "-" + std::to_string(count++) + suffix);
    path_ = NameOf(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw std::runtime_error("cannot write a temporary file");
    }
}

TempFile::~TempFile()
{
    std::error_code ignored;
    std::filesystem::remove(PathOf(path_), ignored);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string &path)
{
    std::ifstream in(PathOf(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace stereoaim::testing
