#include "FrameReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "frames/PictureChecks.h"
#include "frames/PictureDecoder.h"

namespace stereoaim {

namespace {

constexpr std::size_t RuleHeaderSize = 54;
constexpr std::size_t WidthAt = 18;
constexpr std::size_t HeightAt = 22;
constexpr std::size_t PixelOffsetAt = 10;
constexpr std::size_t InfoSizeAt = 14;
constexpr std::size_t BitsPerPixelAt = 28;
constexpr std::size_t CompressionAt = 30;
// An information header smaller than this cannot hold the bits per pixel
// and the compression (the 12-byte OS/2 core header, say).
constexpr std::uint32_t SmallestInfoWithCompression = 20;

// The first bytes of a file as far as it holds them.
struct Head {
    std::array<std::uint8_t, RuleHeaderSize> bytes{};
    std::size_t size = 0;

    bool Holds(std::size_t pos, std::size_t count) const noexcept
    {
        return pos + count <= size;
    }
    std::uint32_t U16(std::size_t pos) const noexcept
    {
        return bytes[pos] | (std::uint32_t{bytes[pos + 1]} << 8);
    }
    std::uint32_t U32(std::size_t pos) const noexcept
    {
        return bytes[pos] | (std::uint32_t{bytes[pos + 1]} << 8) |
               (std::uint32_t{bytes[pos + 2]} << 16) | (std::uint32_t{bytes[pos + 3]} << 24);
    }
    // b0 + 256 b1 + 65536 b2 + 16777216 b3 taken as signed 32-bit, where a
    // byte beyond the end of the file counts as -1; a size field cut by the
    // end of the file therefore comes out negative.
    std::int32_t RuleInt32(std::size_t pos) const noexcept
    {
        std::int64_t value = 0;
        std::int64_t weight = 1;
        for (std::size_t i = 0; i < 4; ++i, weight *= 256)
            value += weight * (pos + i < size ? std::int64_t{bytes[pos + i]} : -1);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFF));
    }
    bool IsBitmap() const noexcept { return size >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }
};

struct HeaderCheck {
    FrameFault fault = FrameFault::None;
    std::int32_t width = 0;
    std::int32_t height = 0;
    PictureFormat format = PictureFormat::Unknown;
};

// A "BM" header whose pixels are not what the rule reads: too small an
// information header to hold the depth and compression (the 12-byte OS/2
// core header, say), another depth, or compression.  Of a header only the
// fields that the file holds in full are judged: one cut before them is read
// by the rule, which then finds a negative size or -1 samples.
bool NotTrueColourBitmap(const Head &head)
{
    const bool smallInfo =
        head.Holds(InfoSizeAt, 4) && head.U32(InfoSizeAt) < SmallestInfoWithCompression;
    const bool notTrueColour = head.Holds(BitsPerPixelAt, 2) && head.U16(BitsPerPixelAt) != 24;
    const bool compressed = head.Holds(CompressionAt, 4) && head.U32(CompressionAt) != 0;
    return smallInfo || notTrueColour || compressed;
}

// True when the 24-bit rule describes the file; a decoder gets the others.
// A "BM" bitmap stored top-down (negative height) is one for the decoder,
// unless the file ends before its height field.
bool RuleDescribes(const Head &head)
{
    const PictureFormat format = DetectFormat(head.bytes.data(), head.size);
    if (format == PictureFormat::Unknown)
        return true;
    if (format != PictureFormat::Bmp)
        return false;
    const bool topDown = head.Holds(HeightAt, 4) && head.RuleInt32(HeightAt) < 0;
    return !NotTrueColourBitmap(head) && !topDown;
}

// Every check of the header for the rule, in one place; returns the first
// fault.  The format is judged before the sizes because another layout puts
// other things at bytes 18 to 25.
HeaderCheck CheckHeader(const Head &head, std::int32_t maxWidth, std::int32_t maxHeight)
{
    HeaderCheck check;
    check.format = DetectFormat(head.bytes.data(), head.size);
    if (check.format != PictureFormat::Unknown && check.format != PictureFormat::Bmp) {
        check.fault = FrameFault::OtherFormat;
        return check;
    }
    if (check.format == PictureFormat::Bmp && NotTrueColourBitmap(head)) {
        check.fault = FrameFault::UnsupportedBitmap;
        return check;
    }
    check.width = head.RuleInt32(WidthAt);
    if (check.width > maxWidth) {
        check.fault = FrameFault::TooWide;
        return check;
    }
    if (check.width <= 0) {
        check.fault = FrameFault::NonPositiveWidth;
        return check;
    }
    check.height = head.RuleInt32(HeightAt);
    if (check.height > maxHeight) {
        check.fault = FrameFault::TooHigh;
        return check;
    }
    if (check.height <= 0) {
        check.fault = FrameFault::NonPositiveHeight;
        return check;
    }
    return check;
}

// Copies rows of 3-byte pixels into the column-major store.  Row r of the
// frame (0 at the bottom) starts at data + r * stride, or, when topDown, at
// data + (height - 1 - r) * stride.  Only `available` bytes of data exist;
// a sample whose byte lies beyond them becomes -1.
//
// The rows are taken in blocks so that each column of the store receives one
// contiguous run per block: writing the store in file order would land every
// sample on another page.
void StoreRows(const std::uint8_t *data, std::size_t available, std::size_t stride,
               std::int32_t width, std::int32_t height, bool topDown, SampleStore &store)
{
    constexpr std::int32_t RowBlock = 256;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    auto rowStart = [&](std::int32_t r) {
        const auto fileRow = static_cast<std::size_t>(topDown ? height - 1 - r : r);
        return fileRow * stride;
    };
    for (std::int32_t r0 = 0; r0 < height; r0 += RowBlock) {
        const std::int32_t rows = std::min(RowBlock, height - r0);
        std::array<const std::uint8_t *, RowBlock> starts{};
        bool whole = true;
        for (std::int32_t i = 0; i < rows; ++i) {
            const std::size_t start = rowStart(r0 + i);
            starts[static_cast<std::size_t>(i)] = data + std::min(start, available);
            whole = whole && start + rowBytes <= available;
        }
        if (whole) {
            // Columns in groups: each row of the block gives every column of
            // the group its next three samples, so the source is read along
            // its rows and each column is written as one run.
            constexpr std::int32_t Group = 16;
            for (std::int32_t x0 = 0; x0 < width; x0 += Group) {
                const std::int32_t columns = std::min(Group, width - x0);
                std::array<std::int32_t *, Group> out{};
                for (std::int32_t k = 0; k < columns; ++k)
                    out[static_cast<std::size_t>(k)] =
                        store.Column(x0 + k) + static_cast<std::size_t>(r0) * 3;
                const std::size_t at = static_cast<std::size_t>(x0) * 3;
                for (std::int32_t i = 0; i < rows; ++i) {
                    const std::uint8_t *pixel = starts[static_cast<std::size_t>(i)] + at;
                    const std::size_t to = static_cast<std::size_t>(i) * 3;
                    for (std::int32_t k = 0; k < columns; ++k, pixel += 3) {
                        std::int32_t *sample = out[static_cast<std::size_t>(k)] + to;
                        sample[0] = pixel[0];
                        sample[1] = pixel[1];
                        sample[2] = pixel[2];
                    }
                }
            }
            continue;
        }
        for (std::int32_t x = 0; x < width; ++x) {
            std::int32_t *out = store.Column(x) + static_cast<std::size_t>(r0) * 3;
            for (std::int32_t i = 0; i < rows; ++i) {
                const std::size_t at = rowStart(r0 + i) + static_cast<std::size_t>(x) * 3;
                for (std::size_t c = 0; c < 3; ++c, ++out)
                    *out = at + c < available ? std::int32_t{data[at + c]} : -1;
            }
        }
    }
}

// Reads and drops `count` bytes; false when the data ended first.
bool Skip(ByteSource &source, std::uint64_t count)
{
    std::vector<std::uint8_t> sink(static_cast<std::size_t>(std::min<std::uint64_t>(count, 1 << 16)));
    while (count > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, sink.size()));
        const std::size_t got = ReadFully(source, std::span(sink.data(), want));
        count -= got;
        if (got < want)
            return false;
    }
    return true;
}

// A byte buffer that is not zeroed first: the reads fill what is used.
struct Buffer {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;

    void Allocate(std::size_t count)
    {
        bytes = std::make_unique_for_overwrite<std::uint8_t[]>(count);
        size = count;
    }
    std::span<std::uint8_t> Span() noexcept { return {bytes.get(), size}; }
};

struct PixelData {
    Buffer buffer;
    std::size_t start = 0;     // where the pixel data begins in the buffer
    std::size_t available = 0; // how many pixel-data bytes the file held
};

// Reads the pixel data that follows a header of 54 bytes.  It starts at
// byte 54, or at `recordedOffset` when that is above 54 and inside the file.
// Whether the offset lies inside the file is known only by reading up to
// it, so the bytes from 54 are kept until that is settled.
bool ReadPixelData(ByteSource &source, std::uint32_t recordedOffset, std::size_t dataSize,
                   PixelData &pixels)
{
    const std::uint64_t skip =
        recordedOffset > RuleHeaderSize ? std::uint64_t{recordedOffset} - RuleHeaderSize : 0;
    if (skip <= dataSize) {
        pixels.buffer.Allocate(static_cast<std::size_t>(skip) + dataSize);
        const std::size_t got = ReadFully(source, pixels.buffer.Span());
        if (source.Failed())
            return false;
        pixels.start = skip > 0 && skip < got ? static_cast<std::size_t>(skip) : 0;
        pixels.available = std::min(got - pixels.start, dataSize);
        return true;
    }
    pixels.buffer.Allocate(dataSize);
    pixels.start = 0;
    pixels.available = ReadFully(source, pixels.buffer.Span());
    if (source.Failed())
        return false;
    if (pixels.available < dataSize)
        return true; // ended before the offset
    const bool reached = Skip(source, skip - dataSize);
    if (source.Failed())
        return false;
    if (!reached)
        return true;
    Buffer atOffset;
    atOffset.Allocate(dataSize);
    const std::size_t got = ReadFully(source, atOffset.Span());
    if (source.Failed())
        return false;
    if (got > 0) {
        pixels.buffer = std::move(atOffset);
        pixels.available = got;
    }
    return true;
}

// Reads the rest of the file after its head, whole, up to MaxDecodedFileBytes.
FrameFault ReadWhole(ByteSource &source, const Head &head, std::vector<std::uint8_t> &file)
{
    file.assign(head.bytes.begin(), head.bytes.begin() + static_cast<std::ptrdiff_t>(head.size));
    if (head.size < head.bytes.size())
        return FrameFault::None;
    std::size_t chunk = std::size_t{1} << 20;
    for (;;) {
        const std::size_t had = file.size();
        const std::size_t want = std::min(chunk, MaxDecodedFileBytes + 1 - had);
        file.resize(had + want);
        const std::size_t got = ReadFully(source, std::span(file.data() + had, want));
        file.resize(had + got);
        if (source.Failed())
            return FrameFault::ReadError;
        if (file.size() > MaxDecodedFileBytes)
            return FrameFault::FileTooLarge;
        if (got < want)
            return FrameFault::None;
        chunk *= 2;
    }
}

// A file that the rule does not describe: checked, decoded, and stored.
FrameResult DecodeFrame(ByteSource &source, const Head &head, SampleStore &store,
                        std::int32_t maxWidth, std::int32_t maxHeight, PictureDecoder &decoder)
{
    FrameResult result;
    result.format = DetectFormat(head.bytes.data(), head.size);
    std::vector<std::uint8_t> file;
    result.fault = ReadWhole(source, head, file);
    if (result.fault != FrameFault::None) {
        result.error = source.Error();
        return result;
    }
    const PictureCheck check = result.format == PictureFormat::Bmp
                                   ? CheckBitmap(file, maxWidth, maxHeight)
                                   : CheckComplete(result.format, file);
    if (check.fault != FrameFault::None) {
        result.fault = check.fault;
        result.detail = check.detail;
        return result;
    }

    DecodedPicture picture;
    switch (decoder.Decode(file, maxWidth, maxHeight, picture)) {
    case DecodeStatus::Decoded:
        break;
    case DecodeStatus::TooWide:
        result.fault = FrameFault::TooWide;
        return result;
    case DecodeStatus::TooHigh:
        result.fault = FrameFault::TooHigh;
        return result;
    case DecodeStatus::Unreadable:
        result.fault = FrameFault::Undecodable;
        return result;
    }
    // The decoder is trusted with the pixels, not with the bounds.
    result.width = picture.width;
    result.height = picture.height;
    if (picture.width > maxWidth) {
        result.fault = FrameFault::TooWide;
        return result;
    }
    if (picture.height > maxHeight) {
        result.fault = FrameFault::TooHigh;
        return result;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(std::max(picture.width, 0)) * 3;
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.bgr.size() != rowBytes * static_cast<std::size_t>(picture.height)) {
        result.fault = FrameFault::Undecodable;
        return result;
    }
    StoreRows(picture.bgr.data(), picture.bgr.size(), rowBytes, picture.width, picture.height,
              true, store);
    return result;
}

} // namespace

bool IsSilent(FrameFault fault) noexcept
{
    return fault == FrameFault::TooWide || fault == FrameFault::TooHigh;
}

PictureFormat DetectFormat(const std::uint8_t *head, std::size_t size) noexcept
{
    auto starts = [&](std::initializer_list<std::uint8_t> sig) {
        return size >= sig.size() && std::equal(sig.begin(), sig.end(), head);
    };
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return PictureFormat::Png;
    if (starts({0xFF, 0xD8, 0xFF}))
        return PictureFormat::Jpeg;
    if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'}))
        return PictureFormat::Gif;
    if (starts({'I', 'I', 0x2A, 0x00}) || starts({'M', 'M', 0x00, 0x2A}))
        return PictureFormat::Tiff;
    if (size >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' &&
        (head[2] == ' ' || head[2] == '\t' || head[2] == '\n' || head[2] == '\r'))
        return PictureFormat::Pnm;
    if (size >= 12 && starts({'R', 'I', 'F', 'F'}) && std::equal(head + 8, head + 12, "WEBP"))
        return PictureFormat::Webp;
    if (starts({'B', 'M'}))
        return PictureFormat::Bmp;
    return PictureFormat::Unknown;
}

FrameResult ReadFrame(ByteSource &source, SampleStore &store, std::int32_t maxWidth,
                      std::int32_t maxHeight, PictureDecoder *decoder)
{
    FrameResult result;
    Head head;
    head.size = ReadFully(source, head.bytes);
    if (source.Failed()) {
        result.fault = FrameFault::ReadError;
        result.error = source.Error();
        return result;
    }
    maxWidth = std::min(maxWidth, SampleStore::Width);
    maxHeight = std::min(maxHeight, SampleStore::Height);
    if (decoder != nullptr && !RuleDescribes(head))
        return DecodeFrame(source, head, store, maxWidth, maxHeight, *decoder);
    const HeaderCheck check = CheckHeader(head, maxWidth, maxHeight);
    result.fault = check.fault;
    result.width = check.width;
    result.height = check.height;
    result.format = check.format;
    if (check.fault != FrameFault::None)
        return result;

    // Both sizes are now 1..2048 and 1..1536, so none of this can overflow.
    const std::size_t rowBytes = static_cast<std::size_t>(check.width) * 3;
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    const std::size_t dataSize = stride * static_cast<std::size_t>(check.height);
    const std::uint32_t recordedOffset =
        head.IsBitmap() && head.Holds(PixelOffsetAt, 4) ? head.U32(PixelOffsetAt) : 0;

    PixelData pixels; // stays empty when the file ended inside the header
    if (head.size == RuleHeaderSize && !ReadPixelData(source, recordedOffset, dataSize, pixels)) {
        result.fault = FrameFault::ReadError;
        result.error = source.Error();
        return result;
    }
    result.cutOff = pixels.available < dataSize;
    StoreRows(pixels.buffer.bytes.get() + pixels.start, pixels.available, stride, check.width,
              check.height, false, store);
    return result;
}

FrameResult ReadFrameFile(const std::string &path, SampleStore &store, std::int32_t maxWidth,
                          std::int32_t maxHeight, PictureDecoder *decoder)
{
    FileByteSource file(path);
    if (!file.IsOpen()) {
        FrameResult result;
        result.fault = FrameFault::OpenError;
        result.error = file.Error();
        return result;
    }
    return ReadFrame(file, store, maxWidth, maxHeight, decoder);
}

namespace {

std::string SystemReason(int error)
{
    switch (error) {
    case ENOENT:
        return "файл не найден";
    case EACCES:
    case EPERM:
        return "нет прав на чтение файла";
    case EISDIR:
        return "это папка, а не файл";
    case EIO:
        return "ошибка ввода-вывода";
    default:
        return "системная ошибка " + std::to_string(error);
    }
}

const char *FormatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Png:
        return "PNG";
    case PictureFormat::Jpeg:
        return "JPEG";
    case PictureFormat::Gif:
        return "GIF";
    case PictureFormat::Tiff:
        return "TIFF";
    case PictureFormat::Pnm:
        return "PNM";
    case PictureFormat::Webp:
        return "WebP";
    case PictureFormat::Bmp:
        return "BMP";
    case PictureFormat::Unknown:
        break;
    }
    return "другого формата";
}

} // namespace

std::string FaultText(const FrameResult &result)
{
    switch (result.fault) {
    case FrameFault::None:
        return {};
    case FrameFault::TooWide:
        return "кадр шире допустимого";
    case FrameFault::TooHigh:
        return "кадр выше допустимого";
    case FrameFault::NonPositiveWidth:
        return "ширина кадра в заголовке не больше нуля (файл обрезан или повреждён)";
    case FrameFault::NonPositiveHeight:
        return "высота кадра в заголовке не больше нуля (файл обрезан или строки идут "
               "сверху вниз)";
    case FrameFault::OtherFormat:
        return std::string("это файл ") + FormatName(result.format) +
               ", а не 24-битный BMP";
    case FrameFault::UnsupportedBitmap:
        return "такой BMP не поддерживается (глубина цвета или сжатие)";
    case FrameFault::OpenError:
        return "не удалось открыть файл: " + SystemReason(result.error);
    case FrameFault::ReadError:
        return "ошибка чтения файла: " + SystemReason(result.error);
    case FrameFault::CutOff:
        return std::string("файл обрезан") + (result.detail ? std::string(": ") + result.detail : "");
    case FrameFault::Malformed:
        return std::string("файл повреждён") +
               (result.detail ? std::string(": ") + result.detail : "");
    case FrameFault::Undecodable:
        return "не удалось прочитать изображение: формат не распознан или файл повреждён";
    case FrameFault::FileTooLarge:
        return "файл слишком велик";
    }
    return "неизвестная ошибка";
}

} // namespace stereoaim
