#include "JpegDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
// After jpeglib.h, which it builds on.
#include <jerror.h>

namespace stereoaim {

namespace {

// libjpeg is handed the file in pieces of this many bytes.  libjpeg-turbo's
// fast path through the entropy-coded data, which it takes while 512 bytes
// for each block of an MCU are at hand (3 KB where the colours have half
// the resolution), decodes an invalid Huffman code as a zero without a
// word; with pieces smaller than that it always takes the path that checks
// every code and warns.
constexpr std::size_t PieceBytes = 256;

// More scans than any encoder writes: a progressive file with more is
// refused before its scans are all decoded, each of them over the whole
// picture.
constexpr int MostScans = 500;

// Rows asked of libjpeg at once: an MCU row of a picture with chroma at half
// resolution, or more.
constexpr JDIMENSION RowsAtOnce = 16;

// The picture's own pixel, 0xFFRRGGBB in a machine word, in libjpeg-turbo's
// byte order, whose fourth byte it sets to 0xFF.
constexpr J_COLOR_SPACE PictureColours =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Everything a decode shares with libjpeg's callbacks, reached through the
// decompressor's client_data.  Nothing here has a destructor: libjpeg
// leaves a failed decode with longjmp, which runs none.
struct Decoding {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    std::jmp_buf failed{};
    DecodeStatus failure = DecodeStatus::Unreadable;
    std::span<const std::uint8_t> file;
    std::size_t handedOver = 0;
};

// The decoding of a decompressor, seen as libjpeg's common part or whole.
template <class Info> Decoding &DecodingOf(Info *info)
{
    return *static_cast<Decoding *>(info->client_data);
}

[[noreturn]] void Fail(j_common_ptr info, DecodeStatus status)
{
    Decoding &decoding = DecodingOf(info);
    decoding.failure = status;
    std::longjmp(decoding.failed, 1);
}

// An error means a stream libjpeg cannot read.
[[noreturn]] void ExitOnError(j_common_ptr info)
{
    Fail(info, DecodeStatus::Unreadable);
}

// A warning (level -1) means damaged data that libjpeg would paper over
// with made-up pixels; other levels are tracing, which is not shown.
void StopOnWarning(j_common_ptr info, int level)
{
    if (level < 0)
        Fail(info, DecodeStatus::Damaged);
}

void StopAtMostScans(j_common_ptr info)
{
    if (DecodingOf(info).info.input_scan_number > MostScans)
        Fail(info, DecodeStatus::Unreadable);
}

void StartSource(j_decompress_ptr /*info*/)
{
}

boolean NextPiece(j_decompress_ptr info)
{
    Decoding &decoding = DecodingOf(info);
    const std::size_t left = decoding.file.size() - decoding.handedOver;
    if (left == 0) {
        // The file ended inside the picture: libjpeg's warning, which stops
        // the decode.
        WARNMS(info, JWRN_JPEG_EOF);
        return FALSE;
    }
    const std::size_t piece = std::min(left, PieceBytes);
    info->src->next_input_byte = decoding.file.data() + decoding.handedOver;
    info->src->bytes_in_buffer = piece;
    decoding.handedOver += piece;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count)
{
    jpeg_source_mgr &source = *info->src;
    while (count > 0) {
        if (source.bytes_in_buffer == 0)
            NextPiece(info);
        const std::size_t skipped =
            std::min(source.bytes_in_buffer, static_cast<std::size_t>(count));
        source.next_input_byte += skipped;
        source.bytes_in_buffer -= skipped;
        count -= static_cast<long>(skipped);
    }
}

void EndSource(j_decompress_ptr /*info*/)
{
}

// Blue, green, red from the inks of a CMYK or YCCK file, stored inverted as
// Adobe's programs write them: each colour is its ink's complement scaled
// by black's, rounded down.  Qt's reader did the same up to Qt 6.7; from
// 6.8 it keeps the inks and turns them into colours through QColor, which
// rounds otherwise.  A file gives these colours on every Qt.
void ColoursOfInks(const JSAMPLE *inks, JDIMENSION width, std::uint8_t *out)
{
    for (JDIMENSION x = 0; x < width; ++x, inks += 4, out += 3) {
        const unsigned black = inks[3];
        out[0] = static_cast<std::uint8_t>(black * inks[2] / 255);
        out[1] = static_cast<std::uint8_t>(black * inks[1] / 255);
        out[2] = static_cast<std::uint8_t>(black * inks[0] / 255);
    }
}

// The decode itself, from setjmp to the last row: every failure inside
// libjpeg comes back here by longjmp, so no object with a destructor lives
// in this frame.  The decoder is destroyed by the caller either way.
DecodeStatus Decode(Decoding &decoding, std::int32_t maxWidth, std::int32_t maxHeight,
                    DecodedPicture &picture)
{
    jpeg_decompress_struct &info = decoding.info;
    if (setjmp(decoding.failed) != 0)
        return decoding.failure;
    jpeg_create_decompress(&info);
    info.src = &decoding.source;
    info.progress = &decoding.progress;
    jpeg_read_header(&info, TRUE);
    if (info.image_width > static_cast<JDIMENSION>(maxWidth))
        return DecodeStatus::TooWide;
    if (info.image_height > static_cast<JDIMENSION>(maxHeight))
        return DecodeStatus::TooHigh;

    // The accurate inverse DCT and smooth chroma upsampling, libjpeg's
    // defaults, are what Qt's reader uses too.  Colours go straight into
    // the picture where the caller offers its room; inks are turned into
    // colours by hand.
    const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    picture.drawn = !inks && picture.picture != nullptr;
    info.out_color_space = inks ? JCS_CMYK : picture.drawn ? PictureColours : JCS_EXT_BGR;
    jpeg_start_decompress(&info);

    const JDIMENSION width = info.output_width;
    const std::size_t rowBytes = std::size_t{width} * (picture.drawn ? 4 : 3);
    std::uint8_t *rowsStart = nullptr;
    if (picture.drawn) {
        // The sizes were held to the limits, which the room holds.
        rowsStart = reinterpret_cast<std::uint8_t *>(picture.picture);
    } else {
        picture.bgr.resize(rowBytes * info.output_height);
        rowsStart = picture.bgr.data();
    }
    // Ink rows go through a row of libjpeg's own, freed with the decoder.
    JSAMPARRAY inkRow = inks ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                         JPOOL_IMAGE, width * 4, 1)
                             : nullptr;
    while (info.output_scanline < info.output_height) {
        std::uint8_t *row = rowsStart + rowBytes * info.output_scanline;
        if (inks) {
            jpeg_read_scanlines(&info, inkRow, 1);
            ColoursOfInks(inkRow[0], width, row);
            continue;
        }
        // As many rows as libjpeg makes at once.
        std::array<JSAMPROW, RowsAtOnce> rows{};
        const JDIMENSION count =
            std::min<JDIMENSION>(RowsAtOnce, info.output_height - info.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = row + rowBytes * i;
        jpeg_read_scanlines(&info, rows.data(), count);
    }
    // Reads on to the end of the picture, where data after the last scan
    // warns too.
    jpeg_finish_decompress(&info);
    picture.width = static_cast<std::int32_t>(width);
    picture.height = static_cast<std::int32_t>(info.output_height);
    return DecodeStatus::Decoded;
}

} // namespace

DecodeStatus DecodeJpeg(std::span<const std::uint8_t> file, std::int32_t maxWidth,
                        std::int32_t maxHeight, DecodedPicture &picture)
{
    Decoding decoding;
    decoding.file = file;
    decoding.info.err = jpeg_std_error(&decoding.errors);
    decoding.errors.error_exit = ExitOnError;
    decoding.errors.emit_message = StopOnWarning;
    // Creating the decompressor keeps these two.
    decoding.info.client_data = &decoding;
    decoding.source.init_source = StartSource;
    decoding.source.fill_input_buffer = NextPiece;
    decoding.source.skip_input_data = SkipInput;
    decoding.source.resync_to_restart = jpeg_resync_to_restart;
    decoding.source.term_source = EndSource;
    decoding.progress.progress_monitor = StopAtMostScans;

    // Destroys the decompressor however the decode ends, an allocation that
    // throws included; destroying one that was never made does nothing.
    struct Destroy {
        jpeg_decompress_struct &info;
        ~Destroy() { jpeg_destroy_decompress(&info); }
    } destroy{decoding.info};
    return Decode(decoding, maxWidth, maxHeight, picture);
}

} // namespace stereoaim
