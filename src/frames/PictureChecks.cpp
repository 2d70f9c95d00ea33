#include "PictureChecks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "frames/BitmapHeader.h"

namespace stereoaim {

namespace {

// Bounds-checked bytes and big-endian fields of a file.
class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> file) noexcept : file_(file) {}

    std::size_t Size() const noexcept { return file_.size(); }
    bool Holds(std::uint64_t pos, std::uint64_t count) const noexcept
    {
        return pos <= file_.size() && count <= file_.size() - pos;
    }
    std::uint8_t At(std::size_t pos) const noexcept { return file_[pos]; }
    std::uint32_t Be16(std::size_t pos) const noexcept
    {
        return (std::uint32_t{file_[pos]} << 8) | file_[pos + 1];
    }
    std::uint32_t Be32(std::size_t pos) const noexcept { return (Be16(pos) << 16) | Be16(pos + 2); }
    // Where the first `byte` at or after `pos` is; Size() when there is none.
    std::size_t Find(std::uint8_t byte, std::size_t pos) const noexcept
    {
        if (pos >= file_.size())
            return file_.size();
        const void *found = std::memchr(file_.data() + pos, byte, file_.size() - pos);
        return found == nullptr ? file_.size()
                                : static_cast<std::size_t>(
                                      static_cast<const std::uint8_t *>(found) - file_.data());
    }

private:
    std::span<const std::uint8_t> file_;
};

constexpr PictureCheck Fault(FrameFault fault, FaultDetail detail = FaultDetail::None)
{
    return {fault, detail};
}

constexpr PictureCheck CutShort = Fault(FrameFault::CutOff, FaultDetail::DataShort);

// A colour mask: some bits, all in one run, within the pixel.
bool GoodMask(std::uint32_t mask, std::uint32_t bits) noexcept
{
    if (mask == 0 || (bits < 32 && (mask >> bits) != 0))
        return false;
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

// Walks run-length data (8 or 4 bits a pixel) and accepts it only when it
// sets every pixel of the picture exactly once, stays inside its rows and
// names no colour beyond the palette.
PictureCheck CheckRunLengths(std::span<const std::uint8_t> data, std::int64_t width,
                             std::int64_t height, bool fourBit, std::uint32_t colours)
{
    constexpr PictureCheck Skips = Fault(FrameFault::Malformed, FaultDetail::RunsSkipPixels);
    constexpr PictureCheck Overruns = Fault(FrameFault::Malformed, FaultDetail::RunsOverrun);
    constexpr PictureCheck BadIndex = Fault(FrameFault::Malformed, FaultDetail::IndexBeyondPalette);
    const std::size_t n = data.size();
    std::size_t p = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    auto complete = [&] { return y == height || (y == height - 1 && x == width); };
    auto indexOk = [&](std::uint8_t byte, std::int64_t count) {
        if (!fourBit)
            return byte < colours;
        return (byte >> 4) < colours && (count < 2 || (byte & 0x0F) < colours);
    };
    for (;;) {
        if (p + 2 > n)
            return complete() ? PictureCheck{} : CutShort;
        const std::uint8_t count = data[p];
        const std::uint8_t code = data[p + 1];
        p += 2;
        if (count > 0) {
            if (y >= height || x + count > width)
                return Overruns;
            if (!indexOk(code, count))
                return BadIndex;
            x += count;
        } else if (code == 0) { // end of line
            if (x != width)
                return Skips;
            x = 0;
            if (++y > height)
                return Overruns;
        } else if (code == 1) { // end of picture
            return complete() ? PictureCheck{} : Skips;
        } else if (code == 2) { // move by a delta: leaves the pixels between unset
            if (p + 2 > n)
                return CutShort;
            if (data[p] != 0 || data[p + 1] != 0)
                return Skips;
            p += 2;
        } else { // `code` pixels given one by one, padded to an even count of bytes
            const std::size_t bytes = fourBit ? (code + 1u) / 2 : code;
            const std::size_t padded = bytes + (bytes & 1);
            if (padded > n - p)
                return CutShort;
            if (y >= height || x + code > width)
                return Overruns;
            for (std::size_t i = 0; i < bytes; ++i) {
                const std::int64_t left = code - static_cast<std::int64_t>(i) * 2;
                if (!indexOk(data[p + i], fourBit ? left : 1))
                    return BadIndex;
            }
            x += code;
            p += padded;
        }
    }
}

// Every pixel of uncompressed palette rows names a colour of the palette.
bool IndicesInPalette(std::span<const std::uint8_t> data, std::size_t stride, std::int64_t width,
                      std::int64_t rows, std::uint32_t bits, std::uint32_t colours)
{
    if (colours >= (1u << bits))
        return true;
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::uint8_t *row = data.data() + static_cast<std::size_t>(r) * stride;
        for (std::int64_t x = 0; x < width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * bits;
            const std::uint32_t shift = 8 - bits - static_cast<std::uint32_t>(bit % 8);
            const std::uint32_t index = (row[bit / 8] >> shift) & ((1u << bits) - 1);
            if (index >= colours)
                return false;
        }
    }
    return true;
}

} // namespace

PictureCheck CheckBitmap(std::span<const std::uint8_t> file, std::int32_t maxWidth,
                         std::int32_t maxHeight)
{
    const BitmapHeader h = ParseBitmapHeader(file);
    if (!h.infoSize)
        return CutShort;
    const std::uint32_t infoSize = *h.infoSize;
    constexpr std::array<std::uint32_t, 8> KnownInfoSizes = {12, 16, 40, 52, 56, 64, 108, 124};
    if (std::find(KnownInfoSizes.begin(), KnownInfoSizes.end(), infoSize) == KnownInfoSizes.end())
        return Fault(FrameFault::Malformed, FaultDetail::UnknownHeaderSize);
    const std::uint64_t infoEnd = BitmapHeader::FileHeaderSize + std::uint64_t{infoSize};
    if (infoEnd > file.size())
        return CutShort;
    if (*h.fileSize > file.size())
        return Fault(FrameFault::CutOff, FaultDetail::FileSizeShort);

    // The whole information header is there, so every field of its version is.
    const std::int64_t width = *h.width;
    const std::int64_t height = *h.height;
    const std::uint32_t bits = *h.bitsPerPixel;
    const std::uint32_t compression = h.compression.value_or(0);
    const std::int32_t xDensity = h.xDensity.value_or(0);
    const std::int32_t yDensity = h.yDensity.value_or(0);
    const std::uint32_t coloursUsed = h.coloursUsed.value_or(0);
    const std::uint32_t paletteEntryBytes = h.IsCore() ? 3 : 4;

    if (*h.planes != 1)
        return Fault(FrameFault::Malformed, FaultDetail::PlanesNotOne);
    // Other compressions (an embedded JPEG or PNG, say) come before the
    // depth, which they leave at 0.
    if (compression > 3)
        return Fault(FrameFault::UnsupportedBitmap, FaultDetail::Compression);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fault(FrameFault::UnsupportedBitmap, FaultDetail::BitsPerPixel);
    const bool rle8 = compression == 1;
    const bool rle4 = compression == 2;
    const bool masks = compression == 3;
    // An OS/2 2.x header (64 bytes) gives 3 and 4 other meanings (Huffman, RLE24).
    const bool supported = compression == 0 || (rle8 && bits == 8) || (rle4 && bits == 4) ||
                           (masks && (bits == 16 || bits == 32) && infoSize != 64);
    if (!supported)
        return Fault(FrameFault::UnsupportedBitmap, FaultDetail::Compression);
    if (width <= 0)
        return Fault(FrameFault::NonPositiveWidth);
    if (height == 0)
        return Fault(FrameFault::NonPositiveHeight);
    if (width > maxWidth)
        return Fault(FrameFault::TooWide);
    const std::int64_t rows = height < 0 ? -height : height;
    if (rows > maxHeight)
        return Fault(FrameFault::TooHigh);
    if ((rle8 || rle4) && height < 0)
        return Fault(FrameFault::Malformed, FaultDetail::TopDownRuns);
    // Pixels per metre; 1,000,000 is 25,400 dots per inch.
    constexpr std::int32_t MostDensity = 1'000'000;
    if (xDensity < 0 || yDensity < 0 || xDensity > MostDensity || yDensity > MostDensity)
        return Fault(FrameFault::Malformed, FaultDetail::AbsurdDensity);

    std::uint64_t headerEnd = infoEnd;
    if (masks) {
        headerEnd = std::max<std::uint64_t>(headerEnd, BitmapHeader::MasksAt + 12);
        if (!h.masks)
            return CutShort;
        const auto [red, green, blue] = *h.masks;
        if (!GoodMask(red, bits) || !GoodMask(green, bits) || !GoodMask(blue, bits) ||
            (red & green) != 0 || (red & blue) != 0 || (green & blue) != 0)
            return Fault(FrameFault::Malformed, FaultDetail::BadColourMasks);
    }
    const std::uint64_t offset = *h.pixelOffset;
    if (offset < headerEnd)
        return Fault(FrameFault::Malformed, FaultDetail::PixelsInsideHeader);
    if (offset >= file.size())
        return CutShort;
    const std::span<const std::uint8_t> data = file.subspan(static_cast<std::size_t>(offset));
    if (h.imageSize.value_or(0) > data.size())
        return CutShort;

    std::uint32_t colours = 0;
    if (bits <= 8) {
        const std::uint32_t most = 1u << bits;
        if (coloursUsed > most)
            return Fault(FrameFault::Malformed, FaultDetail::PaletteTooLarge);
        // Decoders read the whole declared palette from the end of the
        // header; one that runs into the pixel data shifts or overruns them.
        colours = coloursUsed != 0 ? coloursUsed : most;
        if (headerEnd + std::uint64_t{colours} * paletteEntryBytes > offset)
            return Fault(FrameFault::Malformed, FaultDetail::PaletteOverlapsPixels);
        if (colours == 0)
            return Fault(FrameFault::Malformed, FaultDetail::NoPalette);
    }

    if (rle8 || rle4)
        return CheckRunLengths(data, width, rows, rle4, colours);

    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    if (stride * static_cast<std::uint64_t>(rows) > data.size())
        return CutShort;
    if (bits <= 8 && !IndicesInPalette(data, static_cast<std::size_t>(stride), width, rows, bits,
                                       colours))
        return Fault(FrameFault::Malformed, FaultDetail::IndexBeyondPalette);
    return {};
}

namespace {

PictureCheck CheckPng(const Bytes &b)
{
    std::uint64_t p = 8;
    while (b.Holds(p, 8)) {
        const std::uint64_t length = b.Be32(static_cast<std::size_t>(p));
        const bool end = b.Be32(static_cast<std::size_t>(p) + 4) == 0x49454E44; // "IEND"
        if (!b.Holds(p, 12 + length))
            break;
        if (end)
            return {};
        p += 12 + length;
    }
    return Fault(FrameFault::CutOff, FaultDetail::PngEndMissing);
}

PictureCheck CheckJpeg(const Bytes &b)
{
    std::size_t p = 2;
    const std::size_t n = b.Size();
    while (p + 2 <= n) {
        if (b.At(p) != 0xFF)
            return Fault(FrameFault::Malformed, FaultDetail::JpegStructure);
        const std::uint8_t marker = b.At(p + 1);
        if (marker == 0xFF) {
            ++p;
            continue;
        }
        if (marker == 0xD9) // end of image
            return {};
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            p += 2;
            continue;
        }
        if (p + 4 > n)
            break;
        const std::size_t length = b.Be16(p + 2);
        if (length < 2)
            return Fault(FrameFault::Malformed, FaultDetail::JpegStructure);
        if (!b.Holds(p + 2, length))
            break;
        p += 2 + length;
        if (marker == 0xDA) {
            // Entropy-coded data runs to the next marker other than a
            // stuffed zero or a restart.
            for (p = b.Find(0xFF, p); p + 1 < n; p = b.Find(0xFF, p + 1)) {
                const std::uint8_t next = b.At(p + 1);
                if (next != 0 && !(next >= 0xD0 && next <= 0xD7))
                    break;
            }
        }
    }
    return Fault(FrameFault::CutOff, FaultDetail::JpegEndMissing);
}

PictureCheck CheckGif(const Bytes &b)
{
    constexpr PictureCheck Cut = Fault(FrameFault::CutOff, FaultDetail::GifEndMissing);
    if (!b.Holds(0, 13))
        return Cut;
    std::uint64_t p = 13;
    const std::uint8_t screenFlags = b.At(10);
    if (screenFlags & 0x80)
        p += 3u << ((screenFlags & 7) + 1);
    // Sub-blocks: a length byte and that many bytes, up to a length of 0.
    auto skipBlocks = [&]() {
        while (b.Holds(p, 1)) {
            const std::uint8_t length = b.At(static_cast<std::size_t>(p));
            p += 1 + std::uint64_t{length};
            if (length == 0)
                return true;
        }
        return false;
    };
    while (b.Holds(p, 1)) {
        const std::uint8_t kind = b.At(static_cast<std::size_t>(p));
        if (kind == 0x3B) // trailer
            return {};
        if (kind == 0x21) { // extension: label, then sub-blocks
            p += 2;
            if (!skipBlocks())
                break;
        } else if (kind == 0x2C) { // image: descriptor, colour table, code size, sub-blocks
            if (!b.Holds(p, 10))
                break;
            const std::uint8_t flags = b.At(static_cast<std::size_t>(p) + 9);
            p += 10;
            if (flags & 0x80)
                p += 3u << ((flags & 7) + 1);
            p += 1;
            if (!skipBlocks())
                break;
        } else {
            return Fault(FrameFault::Malformed, FaultDetail::GifStructure);
        }
    }
    return Cut;
}

} // namespace

PictureCheck CheckComplete(PictureFormat format, std::span<const std::uint8_t> file)
{
    const Bytes b(file);
    switch (format) {
    case PictureFormat::Png:
        return CheckPng(b);
    case PictureFormat::Jpeg:
        return CheckJpeg(b);
    case PictureFormat::Gif:
        return CheckGif(b);
    default:
        return {};
    }
}

} // namespace stereoaim
