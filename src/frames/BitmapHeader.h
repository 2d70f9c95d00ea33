#pragma once

// The headers of a "BM" bitmap file, read once: the 14-byte file header and
// the information header after it, in each of its versions.  All fields are
// little-endian.  The OS/2 core header (12 bytes) has 16-bit unsigned sizes
// and stops at the depth; every later version lays out the fields of the
// 40-byte one, as far as its size reaches.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace stereoaim {

struct BitmapHeader {
    // Byte offsets of the fields in the file.
    static constexpr std::size_t FileSizeAt = 2;
    static constexpr std::size_t PixelOffsetAt = 10;
    static constexpr std::size_t InfoSizeAt = 14;
    static constexpr std::size_t WidthAt = 18;
    static constexpr std::size_t HeightAt = 22;
    static constexpr std::size_t PlanesAt = 26;
    static constexpr std::size_t BitsPerPixelAt = 28;
    static constexpr std::size_t CompressionAt = 30;
    static constexpr std::size_t ImageSizeAt = 34;
    static constexpr std::size_t XDensityAt = 38;
    static constexpr std::size_t YDensityAt = 42;
    static constexpr std::size_t ColoursUsedAt = 46;
    // Red, green and blue masks of bit-field pixels: inside an information
    // header of 52 bytes or more, else in the 12 bytes after the 40-byte one.
    static constexpr std::size_t MasksAt = 54;
    static constexpr std::size_t CoreWidthAt = 18;
    static constexpr std::size_t CoreHeightAt = 20;
    static constexpr std::size_t CorePlanesAt = 22;
    static constexpr std::size_t CoreBitsPerPixelAt = 24;

    static constexpr std::size_t FileHeaderSize = 14;
    static constexpr std::uint32_t CoreInfoSize = 12;

    // Each field is set only when the file holds all of its bytes and the
    // information header, by its size, reaches over it.
    std::optional<std::uint32_t> fileSize;
    std::optional<std::uint32_t> pixelOffset;
    std::optional<std::uint32_t> infoSize;
    // In pixels; a negative height stores the rows top-down.
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<std::uint32_t> planes;
    std::optional<std::uint32_t> bitsPerPixel;
    std::optional<std::uint32_t> compression;
    std::optional<std::uint32_t> imageSize;
    // Pixels per metre.
    std::optional<std::int32_t> xDensity;
    std::optional<std::int32_t> yDensity;
    std::optional<std::uint32_t> coloursUsed;
    // Red, green, blue; set whenever the file holds them and the header is
    // not the core one, whatever the compression says.
    std::optional<std::array<std::uint32_t, 3>> masks;

    bool IsCore() const noexcept { return infoSize == CoreInfoSize; }
};

// Reads the fields from the first bytes of a file; `bytes` may end anywhere.
// The caller has seen the "BM" signature.
BitmapHeader ParseBitmapHeader(std::span<const std::uint8_t> bytes) noexcept;

} // namespace stereoaim
