#include "DecodedReader.h"

#include <algorithm>
#include <span>
#include <vector>

#include "frames/PictureChecks.h"
#include "frames/RowStore.h"

namespace stereoaim {

namespace {

// Reads the rest of the file after its head, whole, up to MaxDecodedFileBytes.
// The reads double in size, from one that most small pictures fit in.
FrameFault ReadWhole(ByteSource &source, const FileHead &head, std::vector<std::uint8_t> &file)
{
    file.assign(head.bytes.begin(), head.bytes.begin() + static_cast<std::ptrdiff_t>(head.size));
    if (!head.Whole())
        return FrameFault::None;
    std::size_t chunk = std::size_t{64} << 10;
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

} // namespace

FrameResult ReadDecoded(ByteSource &source, const FileHead &head, PictureFormat format,
                        std::int32_t maxWidth, std::int32_t maxHeight, PictureDecoder &decoder,
                        SampleStore &store, FramePixels *picture)
{
    FrameResult result;
    result.format = format;
    std::vector<std::uint8_t> file;
    result.fault = ReadWhole(source, head, file);
    if (result.fault != FrameFault::None) {
        result.error = source.Error();
        return result;
    }
    const PictureCheck check = format == PictureFormat::Bmp ? CheckBitmap(file, maxWidth, maxHeight)
                                                            : CheckComplete(format, file);
    if (check.fault != FrameFault::None) {
        result.fault = check.fault;
        result.detail = check.detail;
        return result;
    }

    DecodedPicture decoded;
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
    const std::size_t rowBytes = static_cast<std::size_t>(std::max(decoded.width, 0)) * 3;
    if (decoded.width <= 0 || decoded.height <= 0 ||
        decoded.bgr.size() != rowBytes * static_cast<std::size_t>(decoded.height)) {
        result.fault = FrameFault::Undecodable;
        return result;
    }
    StoreRows({.data = decoded.bgr.data(),
               .available = decoded.bgr.size(),
               .stride = rowBytes,
               .width = decoded.width,
               .height = decoded.height,
               .topDown = true},
              store, picture);
    return result;
}

} // namespace stereoaim
