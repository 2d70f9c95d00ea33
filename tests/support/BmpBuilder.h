#pragma once

// Bitmap files built in memory for tests, and temporary files to hold them.
//
//   BmpLayout layout;                       // 24-bit, 40-byte header, data at 54
//   layout.width = 3; layout.height = 2;
//   std::vector<std::uint8_t> bytes = MakeBmp(layout);
//   TempFile file(bytes);               // removed when `file` goes
//   LoadSomething(file.Path());
//
// Pixel (x, y), with y counted from the bottom row, has the colour that
// layout.pixel gives; by default PatternPixel, whose channels differ from each
// other and from those of the neighbouring pixels, so that a sample taken
// from the wrong place, channel or row shows.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace stereoaim::testing {

struct Bgr {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    friend bool operator==(const Bgr &, const Bgr &) = default;
};

// The default colour of pixel (x, y), y from the bottom.
Bgr PatternPixel(std::int32_t x, std::int32_t y);

struct BmpLayout {
    std::int32_t width = 4;
    std::int32_t height = 3;
    // 24 or 32 (32 writes blue, green, red, 255 per pixel).
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    // 40 (BITMAPINFOHEADER), 108 (V4), 124 (V5) or 12 (OS/2 core header, whose
    // width and height are 16-bit).  The fields past 40 are written as zeros.
    std::uint32_t infoHeaderSize = 40;
    // Bytes of zeros between the headers and the pixel data, as a palette or
    // a gap would take; the file header records the offset that results.
    std::uint32_t gap = 0;
    // When set, the file header records this pixel-data offset instead (the
    // data is still written right after the gap).
    std::int64_t recordedOffset = -1;
    // Rows top row first, the height stored negative.
    bool topDown = false;
    // The value of every row-padding byte.
    std::uint8_t padByte = 0;
    std::function<Bgr(std::int32_t x, std::int32_t y)> pixel = PatternPixel;
};

// The whole file: 14-byte file header, information header, gap, pixel data.
std::vector<std::uint8_t> MakeBmp(const BmpLayout &layout);

// Where the pixel data of MakeBmp(layout) starts.
std::size_t PixelDataOffset(const BmpLayout &layout);

// Bytes of one stored row of pixels, padding included.
std::size_t RowStride(std::int32_t width, std::uint16_t bitsPerPixel = 24);

// The first `length` bytes (all of them when length is larger).
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t length);

// The 8-byte PNG signature followed by an IHDR-like tail: enough for a
// reader to recognise the format, not a decodable picture.
std::vector<std::uint8_t> PngSignatureFile();

// A name in UTF-8, as the frame reader takes it, as the standard library's
// file calls take it, and back: a plain std::string would mean the local
// 8-bit encoding to them on Windows.
std::filesystem::path PathOf(const std::string &name);
std::string NameOf(const std::filesystem::path &path);

// A file in the system's temporary folder holding the given bytes, removed
// by the destructor.  The name ends in `suffix`, any UTF-8 text; Path()
// gives it in UTF-8.
class TempFile {
public:
    explicit TempFile(std::span<const std::uint8_t> bytes, const std::string &suffix = ".bmp");
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const std::string &Path() const noexcept { return path_; }

private:
    std::string path_;
};

// The bytes of the file named `path` in UTF-8, empty when it cannot be read.
std::vector<std::uint8_t> ReadFileBytes(const std::string &path);

} // namespace stereoaim::testing
