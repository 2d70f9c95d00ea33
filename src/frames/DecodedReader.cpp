/*
 * Loads a picture through a decoder in four steps: gather the file in memory.file, check its
 * bytes, decode, and pass the rows to DeliverRows(). Each step returns its fault at once, so the
 * store is not reached until the last one. The decoder either draws straight into the caller's
 * picture, from which the samples are then taken, or leaves packed three-byte pixels in
 * memory.decoded, from which both samples and picture are made.
 */
#include "DecodedReader.h"

#include <algorithm>
#include <span>

#include "frames/PictureChecks.h"
#include "frames/RowStore.h"

namespace stereoaim {

namespace {

// Reads the rest of the file after its head, whole, up to MaxDecodedFileBytes.
// The first read fills the room the buffer has already, at least 64 KiB, so
// that a file no larger than one before takes a single read; the reads
// after it double in size.
FrameFault ReadWhole(ByteSource &source, const FileHead &head, ByteBuffer &file)
{
    file.Resize(head.size);
    std::copy_n(head.bytes.begin(), head.size, file.Data());
    // A head that is not full means the source has already ended, so there is nothing more to
    // read.
    if (!head.Whole())
        return FrameFault::None;
    std::size_t chunk = std::max(std::size_t{64} << 10, file.Capacity() - head.size);
    for (;;) {
        const std::size_t had = file.Size();
        // The cap lets the file grow to one byte past the limit, and that byte tells a file that
        // is too large from one of exactly the limit. The subtraction cannot wrap, because the
        // loop goes on only while the size is within the limit.
        const std::size_t want = std::min(chunk, MaxDecodedFileBytes + 1 - had);
        file.Resize(had + want);
        const std::size_t got = ReadFully(source, std::span(file.Data() + had, want));
        // Drops the room that the read did not fill, so that Size() counts file bytes alone.
        file.Resize(had + got);
        if (source.Failed())
            return FrameFault::ReadError;
        if (file.Size() > MaxDecodedFileBytes)
            return FrameFault::FileTooLarge;
        // A short count is the end. With a first chunk of 65536, a file of 100000 bytes holds
        // 65590 after one pass, then asks for 131072, gets 34410 and stops.
        if (got < want)
            return FrameFault::None;
        chunk *= 2;
    }
}

} // namespace

FrameResult ReadDecoded(ByteSource &source, const FileHead &head, PictureFormat format,
                        std::int32_t maxWidth, std::int32_t maxHeight, PictureDecoder &decoder,
                        SampleStore &store, FramePixels *picture, LoadMemory &memory)
{
    FrameResult result;
    result.format = format;
    result.fault = ReadWhole(source, head, memory.file);
    if (result.fault != FrameFault::None) {
        // For FileTooLarge this is 0, as the source itself has not failed.
        result.error = source.Error();
        return result;
    }
    const std::span<const std::uint8_t> file(memory.file.Data(), memory.file.Size());
    const PictureCheck check = format == PictureFormat::Bmp ? CheckBitmap(file, maxWidth, maxHeight)
                                                            : CheckComplete(format, file);
    if (check.fault != FrameFault::None) {
        result.fault = check.fault;
        result.detail = check.detail;
        return result;
    }

    DecodedPicture &decoded = memory.decoded;
    decoded.picture = picture != nullptr ? picture->pixels : nullptr;
    // The memory is kept from load to load, so a flag left by an earlier picture must not pass for
    // this one's.
    decoded.drawn = false;
    switch (decoder.Decode(format, file, maxWidth, maxHeight, decoded)) {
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
    case DecodeStatus::Damaged:
        result.fault = FrameFault::Damaged;
        return result;
    }
    // The decoder is trusted with the pixels, not with the bounds.
    result.width = decoded.width;
    result.height = decoded.height;
    if (decoded.width > maxWidth) {
        result.fault = FrameFault::TooWide;
        return result;
    }
    if (decoded.height > maxHeight) {
        result.fault = FrameFault::TooHigh;
        return result;
    }
    // Must come before the casts to size_t below, which would turn a negative size into a huge
    // one; such sizes pass the two upper limits.
    if (decoded.width <= 0 || decoded.height <= 0) {
        result.fault = FrameFault::Undecodable;
        return result;
    }
    const auto rows = static_cast<std::size_t>(decoded.height);
    if (decoded.drawn && picture != nullptr) {
        // The picture is there already; the samples come from it.
        picture->width = decoded.width;
        picture->height = decoded.height;
        const std::size_t rowBytes = static_cast<std::size_t>(decoded.width) * 4;
        // The picture argument is null because these rows are the picture itself and need no
        // drawing.
        DeliverRows({.data = reinterpret_cast<const std::uint8_t *>(picture->pixels),
                     .available = rowBytes * rows,
                     .stride = rowBytes,
                     .width = decoded.width,
                     .height = decoded.height,
                     .topDown = true,
                     .pixelBytes = 4},
                    store, nullptr, &memory);
        return result;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(decoded.width) * 3;
    // Pixels reported as drawn when no picture was given are nowhere to be found, and a buffer of
    // another size would not match the rows. A 640 by 480 picture needs exactly 1920 * 480 =
    // 921600 bytes.
    if (decoded.drawn || decoded.bgr.size() != rowBytes * rows) {
        result.fault = FrameFault::Undecodable;
        return result;
    }
    DeliverRows({.data = decoded.bgr.data(),
                 .available = decoded.bgr.size(),
                 .stride = rowBytes,
                 .width = decoded.width,
                 .height = decoded.height,
                 .topDown = true},
                store, picture, &memory);
    return result;
}

} // namespace stereoaim
