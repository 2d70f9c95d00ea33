#include "PngDecoder.h"

#include <array>
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <limits>

#include <png.h>

#include "PlainPng.h"

namespace stereoaim {

namespace {

// Everything a decode shares with libpng's callbacks, reached through the
// reader's io and error pointers.  Nothing here has a destructor: libpng
// leaves a failed decode with longjmp, which runs none.
struct Decoding {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    std::span<const std::uint8_t> file;
    std::size_t read = 0;
};

// An error means a file libpng cannot read: back to the decode's setjmp.
[[noreturn]] void StopOnError(png_structp png, png_const_charp /*message*/)
{
    png_longjmp(png, 1);
}

// Warnings, and the errors libpng treats as benign by default (an ancillary
// chunk's CRC, an unknown or misplaced ancillary chunk, an sRGB profile known
// to be incorrect), leave the pixels as the file stores them: the file loads,
// as it does under Qt's reader, and nothing is printed.
void IgnoreWarning(png_structp /*png*/, png_const_charp /*message*/)
{
}

void ReadBytes(png_structp png, png_bytep data, std::size_t length)
{
    Decoding &decoding = *static_cast<Decoding *>(png_get_io_ptr(png));
    if (length > decoding.file.size() - decoding.read)
        png_error(png, "the file ends early");
    std::memcpy(data, decoding.file.data() + decoding.read, length);
    decoding.read += length;
}

// The colours of a palette picture, one for every index its depth can hold.
// Qt's reader makes an index beyond an 8, 4 or 2-bit palette colour 0 of the
// palette, and index 1 of a 1-bit palette of a single colour white (its
// two-colour pictures start black and white).  libpng's own expansion then
// gives the colours of this table, as stored.
void FillPalette(png_structp png, png_infop info, int bitDepth)
{
    png_colorp stored = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &stored, &count) == 0 || count <= 0)
        return; // libpng refuses a palette picture without one
    const int entries = 1 << bitDepth;
    constexpr png_color White{255, 255, 255};
    std::array<png_color, 256> colours{};
    for (int i = 0; i < entries; ++i)
        colours[static_cast<std::size_t>(i)] = i < count       ? stored[i]
                                               : bitDepth == 1 ? White
                                                               : stored[0];
    png_set_PLTE(png, info, colours.data(), entries);
}

// The grey value, after expansion to 8 bits, that Qt's reader shows black:
// its colour table makes the grey that tRNS names transparent black, for
// greys of 2, 4 and 8 bits.  -1 when no grey is.
int BlackenedGrey(png_structp png, png_infop info, int bitDepth)
{
    png_bytep alphas = nullptr;
    int count = 0;
    png_color_16p colour = nullptr;
    if (bitDepth == 1 || bitDepth > 8 || png_get_tRNS(png, info, &alphas, &count, &colour) == 0 ||
        colour == nullptr)
        return -1;
    const int greys = 1 << bitDepth;
    if (colour->gray >= greys)
        return -1;
    return colour->gray * (255 / (greys - 1));
}

void Blacken(std::uint8_t *row, std::size_t pixels, std::size_t pixelBytes, int grey)
{
    for (std::size_t x = 0; x < pixels; ++x, row += pixelBytes)
        if (row[0] == grey)
            row[0] = row[1] = row[2] = 0;
}

// The decode itself, from setjmp to the end of the file: every failure
// inside libpng comes back here by longjmp, so no object with a destructor
// lives in this frame.  The reader is destroyed by the caller either way.
DecodeStatus Decode(Decoding &decoding, std::int32_t maxWidth, std::int32_t maxHeight,
                    DecodedPicture &picture)
{
    png_structp png = decoding.png;
    png_infop info = decoding.info;
    if (setjmp(png_jmpbuf(png)) != 0)
        return DecodeStatus::Unreadable;
    png_set_read_fn(png, &decoding, ReadBytes);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width > static_cast<png_uint_32>(maxWidth))
        return DecodeStatus::TooWide;
    if (height > static_cast<png_uint_32>(maxHeight))
        return DecodeStatus::TooHigh;

    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    int blackened = -1;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        FillPalette(png, info, bitDepth);
        png_set_palette_to_rgb(png);
    } else if ((colourType & PNG_COLOR_MASK_COLOR) == 0) {
        blackened = BlackenedGrey(png, info, bitDepth);
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (bitDepth == 16)
        png_set_scale_16(png);
    png_set_strip_alpha(png);
    // Where the caller offers the picture's room, its own pixels go there:
    // 0xFFRRGGBB in a machine word, blue first on a little-endian machine.
    picture.drawn = picture.picture != nullptr;
    const bool littleEndian = std::endian::native == std::endian::little;
    if (picture.drawn)
        png_set_filler(png, 0xFF, littleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    if (!picture.drawn || littleEndian)
        png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::size_t pixelBytes = picture.drawn ? 4 : 3;
    const std::size_t rowBytes = std::size_t{width} * pixelBytes;
    if (rowBytes == 0 || png_get_rowbytes(png, info) != rowBytes ||
        png_get_channels(png, info) != pixelBytes || png_get_bit_depth(png, info) != 8 ||
        height > std::numeric_limits<std::size_t>::max() / rowBytes)
        return DecodeStatus::Unreadable;
    std::uint8_t *rows = nullptr;
    if (picture.drawn) {
        // The sizes were held to the limits, which the room holds.
        rows = reinterpret_cast<std::uint8_t *>(picture.picture);
    } else {
        picture.bgr.resize(rowBytes * height);
        rows = picture.bgr.data();
    }
    // The grey a blackened pixel has is in its blue, green and red alike.
    const std::size_t greyAt = picture.drawn && !littleEndian ? 1 : 0;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, rows + rowBytes * y, nullptr);
            if (blackened >= 0 && pass == passes - 1)
                Blacken(rows + rowBytes * y + greyAt, width, pixelBytes, blackened);
        }
    // Reads on to IEND: a damaged chunk after the pixels refuses the file too.
    png_read_end(png, decoding.endInfo);
    if (!TakenByEveryLibpng(decoding.file, decoding.read))
        return DecodeStatus::Unreadable;
    picture.width = static_cast<std::int32_t>(width);
    picture.height = static_cast<std::int32_t>(height);
    return DecodeStatus::Decoded;
}

} // namespace

DecodeStatus DecodePng(std::span<const std::uint8_t> file, std::int32_t maxWidth,
                       std::int32_t maxHeight, DecodedPicture &picture)
{
    if (DecodePlainPng(file, maxWidth, maxHeight, picture) == PlainPng::Decoded)
        return DecodeStatus::Decoded;
    return DecodePngWithLibpng(file, maxWidth, maxHeight, picture);
}

DecodeStatus DecodePngWithLibpng(std::span<const std::uint8_t> file, std::int32_t maxWidth,
                                 std::int32_t maxHeight, DecodedPicture &picture)
{
    Decoding decoding;
    decoding.file = file;
    decoding.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoding, StopOnError, IgnoreWarning);
    if (decoding.png == nullptr)
        return DecodeStatus::Unreadable;
    // Destroys the reader however the decode ends, an allocation that throws
    // included.
    struct Destroy {
        Decoding &decoding;
        ~Destroy() { png_destroy_read_struct(&decoding.png, &decoding.info, &decoding.endInfo); }
    } destroy{decoding};
    decoding.info = png_create_info_struct(decoding.png);
    decoding.endInfo = png_create_info_struct(decoding.png);
    if (decoding.info == nullptr || decoding.endInfo == nullptr)
        return DecodeStatus::Unreadable;
    // As Qt's reader does, for streams whose zlib header claims a window
    // smaller than the one they use.
    png_set_option(decoding.png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
    return Decode(decoding, maxWidth, maxHeight, picture);
}

} // namespace stereoaim
