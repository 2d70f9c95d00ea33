#include "RuleReader.h"

#include <algorithm>
#include <span>
#include <vector>

#include "frames/LoadMemory.h"
#include "frames/RowStore.h"

namespace stereoaim {

namespace {

// An information header smaller than this cannot hold the bits per pixel
// and the compression.
constexpr std::uint32_t SmallestInfoWithCompression = 20;

// b0 + 256 b1 + 65536 b2 + 16777216 b3 of the four bytes at `pos`, taken as
// signed 32-bit, where a byte beyond the end of the file counts as -1; a
// size field cut by the end of the file therefore comes out negative.
std::int32_t RuleInt32(const FileHead &head, std::size_t pos) noexcept
{
    std::int64_t value = 0;
    std::int64_t weight = 1;
    for (std::size_t i = 0; i < 4; ++i, weight *= 256)
        value += weight * (pos + i < head.size ? std::int64_t{head.bytes[pos + i]} : -1);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFF));
}

// Every check of the header for the rule, in one place; returns the first
// fault.  The format is judged before the sizes because another layout puts
// other things at bytes 18 to 25.
FrameResult CheckHeader(const FileHead &head, const RuleFile &file, std::int32_t maxWidth,
                        std::int32_t maxHeight)
{
    FrameResult check;
    check.format = file.format;
    if (file.format != PictureFormat::Unknown && file.format != PictureFormat::Bmp) {
        check.fault = FrameFault::OtherFormat;
        return check;
    }
    if (file.notTrueColour != FaultDetail::None) {
        check.fault = FrameFault::UnsupportedBitmap;
        check.detail = file.notTrueColour;
        return check;
    }
    check.width = RuleInt32(head, BitmapHeader::WidthAt);
    if (check.width > maxWidth) {
        check.fault = FrameFault::TooWide;
        return check;
    }
    if (check.width <= 0) {
        check.fault = FrameFault::NonPositiveWidth;
        return check;
    }
    check.height = RuleInt32(head, BitmapHeader::HeightAt);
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

// Reads and drops `count` bytes; false when the data ended first.
bool Skip(ByteSource &source, std::uint64_t count)
{
    std::vector<std::uint8_t> sink(
        static_cast<std::size_t>(std::min<std::uint64_t>(count, std::uint64_t{1} << 16)));
    while (count > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, sink.size()));
        const std::size_t got = ReadFully(source, std::span(sink.data(), want));
        count -= got;
        if (got < want)
            return false;
    }
    return true;
}

struct PixelData {
    // The file's bytes from byte 54, or from the recorded offset: either in
    // the kept buffer, or, in the rare file whose offset has to be reached
    // first, in `atOffset`.
    ByteBuffer *buffer = nullptr;
    std::size_t start = 0;     // where the pixel data begins in the buffer
    std::size_t available = 0; // how many pixel-data bytes the file held

    const std::uint8_t *Begin() const noexcept { return buffer->Data() + start; }
};

std::span<std::uint8_t> Filled(ByteBuffer &buffer, std::size_t count)
{
    buffer.Resize(count);
    return {buffer.Data(), count};
}

// Reads the pixel data that follows the rule's header into `kept`, or into
// `atOffset`.  It starts at byte 54, or at `recordedOffset` when that is
// above 54 and inside the file.  Whether the offset lies inside the file is
// known only by reading up to it, so the bytes from 54 are kept until that
// is settled.
bool ReadPixelData(ByteSource &source, std::uint32_t recordedOffset, std::size_t dataSize,
                   ByteBuffer &kept, ByteBuffer &atOffset, PixelData &pixels)
{
    const std::uint64_t skip =
        recordedOffset > FileHead::Size ? std::uint64_t{recordedOffset} - FileHead::Size : 0;
    pixels.buffer = &kept;
    if (skip <= dataSize) {
        const std::size_t got =
            ReadFully(source, Filled(kept, static_cast<std::size_t>(skip) + dataSize));
        if (source.Failed())
            return false;
        pixels.start = skip > 0 && skip < got ? static_cast<std::size_t>(skip) : 0;
        pixels.available = std::min(got - pixels.start, dataSize);
        return true;
    }
    pixels.start = 0;
    pixels.available = ReadFully(source, Filled(kept, dataSize));
    if (source.Failed())
        return false;
    if (pixels.available < dataSize)
        return true; // ended before the offset
    const bool reached = Skip(source, skip - dataSize);
    if (source.Failed())
        return false;
    if (!reached)
        return true;
    const std::size_t got = ReadFully(source, Filled(atOffset, dataSize));
    if (source.Failed())
        return false;
    if (got > 0) {
        pixels.buffer = &atOffset;
        pixels.available = got;
    }
    return true;
}

} // namespace

FaultDetail NotTrueColour(const BitmapHeader &header) noexcept
{
    if (header.infoSize && *header.infoSize < SmallestInfoWithCompression)
        return FaultDetail::HeaderWithoutDepth;
    if (header.bitsPerPixel && *header.bitsPerPixel != 24)
        return FaultDetail::BitsPerPixel;
    if (header.compression && *header.compression != 0)
        return FaultDetail::Compression;
    return FaultDetail::None;
}

FrameResult ReadByRule(ByteSource &source, const FileHead &head, const RuleFile &file,
                       std::int32_t maxWidth, std::int32_t maxHeight, SampleStore &store,
                       FramePixels *picture, LoadMemory &memory)
{
    FrameResult result = CheckHeader(head, file, maxWidth, maxHeight);
    if (!result.Loaded())
        return result;

    // Both sizes are now 1..2048 and 1..1536, so none of this can overflow.
    const std::size_t rowBytes = static_cast<std::size_t>(result.width) * 3;
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    const std::size_t dataSize = stride * static_cast<std::size_t>(result.height);

    PixelData pixels; // stays empty when the file ended inside the header
    ByteBuffer atOffset;
    if (head.Whole() &&
        !ReadPixelData(source, file.recordedOffset, dataSize, memory.file, atOffset, pixels)) {
        result.fault = FrameFault::ReadError;
        result.error = source.Error();
        return result;
    }
    result.cutOff = pixels.available < dataSize;
    // Rows in a buffer of this load's own are stored before it goes.
    DeliverRows({.data = pixels.buffer != nullptr ? pixels.Begin() : nullptr,
                 .available = pixels.available,
                 .stride = stride,
                 .width = result.width,
                 .height = result.height},
                store, picture, pixels.buffer == &atOffset ? nullptr : &memory);
    return result;
}

} // namespace stereoaim
