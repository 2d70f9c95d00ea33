#include "support/BmpBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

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

TempFile::TempFile(std::span<const std::uint8_t> bytes, const std::string &suffix)
{
    const char *dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/stereoaim-XXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        throw std::runtime_error("cannot create a temporary file");
    path_ = name.data();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            std::remove(path_.c_str());
            throw std::runtime_error("cannot write a temporary file");
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

TempFile::~TempFile()
{
    std::remove(path_.c_str());
}

std::vector<std::uint8_t> ReadFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace stereoaim::testing
