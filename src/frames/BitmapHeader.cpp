#include "BitmapHeader.h"

namespace stereoaim {

BitmapHeader ParseBitmapHeader(std::span<const std::uint8_t> bytes) noexcept
{
    using H = BitmapHeader;
    auto holds = [&](std::size_t at, std::size_t count) { return at + count <= bytes.size(); };
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        return bytes[at] | (std::uint32_t{bytes[at + 1]} << 8);
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t { return u16(at) | (u16(at + 2) << 16); };

    H header;
    if (holds(H::FileSizeAt, 4))
        header.fileSize = u32(H::FileSizeAt);
    if (holds(H::PixelOffsetAt, 4))
        header.pixelOffset = u32(H::PixelOffsetAt);
    if (!holds(H::InfoSizeAt, 4))
        return header;
    const std::uint32_t infoSize = u32(H::InfoSizeAt);
    header.infoSize = infoSize;

    if (header.IsCore()) {
        if (holds(H::CoreWidthAt, 2))
            header.width = u16(H::CoreWidthAt);
        if (holds(H::CoreHeightAt, 2))
            header.height = u16(H::CoreHeightAt);
        if (holds(H::CorePlanesAt, 2))
            header.planes = u16(H::CorePlanesAt);
        if (holds(H::CoreBitsPerPixelAt, 2))
            header.bitsPerPixel = u16(H::CoreBitsPerPixelAt);
        return header;
    }

    // A field of `count` bytes at `at`, if the header reaches over it and the
    // file holds it.
    auto has = [&](std::size_t at, std::size_t count) {
        return at + count <= H::FileHeaderSize + std::uint64_t{infoSize} && holds(at, count);
    };
    if (has(H::WidthAt, 4))
        header.width = static_cast<std::int32_t>(u32(H::WidthAt));
    if (has(H::HeightAt, 4))
        header.height = static_cast<std::int32_t>(u32(H::HeightAt));
    if (has(H::PlanesAt, 2))
        header.planes = u16(H::PlanesAt);
    if (has(H::BitsPerPixelAt, 2))
        header.bitsPerPixel = u16(H::BitsPerPixelAt);
    if (has(H::CompressionAt, 4))
        header.compression = u32(H::CompressionAt);
    if (has(H::ImageSizeAt, 4))
        header.imageSize = u32(H::ImageSizeAt);
    if (has(H::XDensityAt, 4))
        header.xDensity = static_cast<std::int32_t>(u32(H::XDensityAt));
    if (has(H::YDensityAt, 4))
        header.yDensity = static_cast<std::int32_t>(u32(H::YDensityAt));
    if (has(H::ColoursUsedAt, 4))
        header.coloursUsed = u32(H::ColoursUsedAt);
    if (holds(H::MasksAt, 12))
        header.masks = {u32(H::MasksAt), u32(H::MasksAt + 4), u32(H::MasksAt + 8)};
    return header;
}

} // namespace stereoaim
