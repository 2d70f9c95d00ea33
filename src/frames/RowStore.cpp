#include "RowStore.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "frames/Prefetch.h"

// Every x86-64 processor has SSE2; GCC and Clang say so with __SSE2__,
// MSVC only by the target.
#if defined(__SSE2__) || defined(_M_X64)
#define STEREOAIM_SSE2 1
#include <emmintrin.h>
#endif

namespace stereoaim {

namespace {

// The rows are taken in tiles of 16 rows and 16 columns.  The store is
// column-major and a frame file row-major, so writing the store in file
// order would land every sample on another page; a tile gathers the samples
// of its columns first, so that each column receives one run of 16 rows,
// 192 bytes, three whole cache lines of the store.
constexpr std::int32_t TileRows = 16;
constexpr std::int32_t TileColumns = 16;
constexpr std::size_t TileColumnSamples = std::size_t{TileRows} * SampleStore::Channels;
// Samples from one column of the store to the next.
constexpr std::size_t ColumnStride = std::size_t{SampleStore::Height} * SampleStore::Channels;
// How far ahead along each of its 16 source rows a tile asks for the bytes
// of the tiles to come, in bytes: eight tiles.  The machine's own
// prefetching follows so many rows at once poorly.
constexpr std::uintptr_t ReadAhead = std::uintptr_t{8} * TileColumns * 3;

using Tile = std::array<std::array<std::int32_t, TileColumnSamples>, TileColumns>;

// The samples are written once and read much later, so where the machine
// can, whole cache lines of them go straight to memory: they are neither
// read in first nor kept in the cache at the expense of the file's bytes.
// (The picture is written through the cache: the paint that follows reads
// it, and its rows are written whole.)
void WriteRun(std::int32_t *to, const std::int32_t *from, std::size_t count)
{
#if defined(STEREOAIM_SSE2)
    if (reinterpret_cast<std::uintptr_t>(to) % 16 == 0 && count % 4 == 0) {
        for (std::size_t i = 0; i < count; i += 4)
            _mm_stream_si128(reinterpret_cast<__m128i *>(to + i),
                             _mm_load_si128(reinterpret_cast<const __m128i *>(from + i)));
        return;
    }
#endif
    std::memcpy(to, from, count * sizeof(std::int32_t));
}

// Each column of the tile to its run of rows r0 .. r0 + count - 1 in the
// store.
void WriteTile(const Tile &tile, std::int32_t r0, std::int32_t count, std::int32_t x0,
               std::int32_t columns, SampleStore &store)
{
    std::int32_t *first = store.Column(x0) + static_cast<std::size_t>(r0) * SampleStore::Channels;
    for (std::int32_t k = 0; k < columns; ++k)
        WriteRun(first + static_cast<std::size_t>(k) * ColumnStride,
                 tile[static_cast<std::size_t>(k)].data(),
                 static_cast<std::size_t>(count) * SampleStore::Channels);
}

// Waits until the writes that went straight to memory are done, so that
// whoever reads the store next sees them.
void EndStreamedWrites()
{
#if defined(STEREOAIM_SSE2)
    _mm_sfence();
#endif
}

// Where picture row r of the frame (0 at the bottom) begins: the picture's
// rows run from the top.
std::uint32_t *PictureRow(std::uint32_t *picture, std::int32_t r, std::int32_t width,
                          std::int32_t height)
{
    return picture + static_cast<std::size_t>(height - 1 - r) * static_cast<std::size_t>(width);
}

// The tile of rows r0 .. r0 + count - 1 (all of whose bytes exist) and
// columns x0 .. x0 + columns - 1, sample by sample.  starts[i] is where row
// r0 + i begins; a pixel takes Bytes bytes.
template <bool Drawn, std::size_t Bytes>
void StoreTile(const std::array<const std::uint8_t *, TileRows> &starts, std::int32_t r0,
               std::int32_t count, std::int32_t x0, std::int32_t columns, std::int32_t width,
               std::int32_t height, SampleStore &store, std::uint32_t *picture)
{
    alignas(16) Tile tile;
    const std::size_t at = static_cast<std::size_t>(x0) * Bytes;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t *pixel = starts[static_cast<std::size_t>(i)] + at;
        std::uint32_t *line = nullptr;
        if constexpr (Drawn)
            line = PictureRow(picture, r0 + i, width, height) + x0;
        const std::size_t row = static_cast<std::size_t>(i) * SampleStore::Channels;
        Prefetch(reinterpret_cast<std::uintptr_t>(pixel) + ReadAhead);
        for (std::int32_t k = 0; k < columns; ++k, pixel += Bytes) {
            const std::uint32_t blue = pixel[0], green = pixel[1], red = pixel[2];
            std::int32_t *sample = tile[static_cast<std::size_t>(k)].data() + row;
            sample[0] = static_cast<std::int32_t>(blue);
            sample[1] = static_cast<std::int32_t>(green);
            sample[2] = static_cast<std::int32_t>(red);
            if constexpr (Drawn)
                line[k] = PicturePixel(red, green, blue);
        }
    }
    WriteTile(tile, r0, count, x0, columns, store);
}

#if defined(STEREOAIM_SSE2)

// Four pixels of a row, the 12 bytes at `from` (16 are read), as the
// picture shows them: each 3-byte pixel moved into a 4-byte lane, where it
// is blue, green, red from the lowest byte of a little-endian word, with
// 255 above.
__m128i PicturePixels(const std::uint8_t *from)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
    const __m128i pixel = _mm_set_epi32(0, 0, 0, 0x00FFFFFF);
    const __m128i lane0 = _mm_and_si128(bytes, pixel);
    const __m128i lane1 = _mm_and_si128(_mm_slli_si128(bytes, 1), _mm_slli_si128(pixel, 4));
    const __m128i lane2 = _mm_and_si128(_mm_slli_si128(bytes, 2), _mm_slli_si128(pixel, 8));
    const __m128i lane3 = _mm_and_si128(_mm_slli_si128(bytes, 3), _mm_slli_si128(pixel, 12));
    return _mm_or_si128(_mm_or_si128(lane0, lane1),
                        _mm_or_si128(_mm_or_si128(lane2, lane3),
                                     _mm_set1_epi32(static_cast<int>(PicturePixel(0, 0, 0)))));
}

// One column's pixel in four rows, each widened to four 32-bit lanes (blue,
// green, red, 255), as that column's twelve samples of those rows: the
// first three lanes of each, in order.  `to` is on 16 bytes.
void ColumnSamples(__m128i row0, __m128i row1, __m128i row2, __m128i row3, std::int32_t *to)
{
    const __m128 a = _mm_castsi128_ps(row0), b = _mm_castsi128_ps(row1);
    const __m128 c = _mm_castsi128_ps(row2), d = _mm_castsi128_ps(row3);
    // (a2, a2, b0, b0) and (c2, c2, d0, d0), to pick from.
    const __m128 ab = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 2, 2));
    const __m128 cd = _mm_shuffle_ps(c, d, _MM_SHUFFLE(0, 0, 2, 2));
    auto *out = reinterpret_cast<__m128i *>(to);
    // a0 a1 a2 b0, b1 b2 c0 c1, c2 d0 d1 d2.
    _mm_store_si128(out, _mm_castps_si128(_mm_shuffle_ps(a, ab, _MM_SHUFFLE(2, 0, 1, 0))));
    _mm_store_si128(out + 1, _mm_castps_si128(_mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 2, 1))));
    _mm_store_si128(out + 2, _mm_castps_si128(_mm_shuffle_ps(cd, d, _MM_SHUFFLE(2, 1, 2, 0))));
}

// A whole tile, 16 rows of 16 columns, whose rows can each be read 4 bytes
// past the tile, four rows and four columns at a time: the same values as
// StoreTile, with a vector for every four of them.
template <bool Drawn, std::size_t Bytes>
void StoreWholeTile(const std::array<const std::uint8_t *, TileRows> &starts, std::int32_t r0,
                    std::int32_t x0, std::int32_t width, std::int32_t height, SampleStore &store,
                    std::uint32_t *picture)
{
    alignas(16) Tile tile;
    // The tile's picture, row by row, copied out whole at the end.
    alignas(16) std::array<std::array<std::uint32_t, TileColumns>, TileRows> lines;
    const std::size_t at = static_cast<std::size_t>(x0) * Bytes;
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t group = 0; group < TileColumns / 4; ++group) {
        for (std::size_t quad = 0; quad < TileRows / 4; ++quad) {
            // widened[i][k]: pixel 4 group + k of row 4 quad + i.
            __m128i widened[4][4];
            for (std::size_t i = 0; i < 4; ++i) {
                const std::size_t row = quad * 4 + i;
                const std::uint8_t *from = starts[row] + at + group * 4 * Bytes;
                // Four-byte pixels are the picture's own already, and only
                // their first three bytes are samples.
                const __m128i pixels =
                    Bytes == 3 ? PicturePixels(from)
                               : _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
                if constexpr (Drawn)
                    _mm_store_si128(reinterpret_cast<__m128i *>(lines[row].data() + group * 4),
                                    pixels);
                const __m128i low = _mm_unpacklo_epi8(pixels, zero);
                const __m128i high = _mm_unpackhi_epi8(pixels, zero);
                widened[i][0] = _mm_unpacklo_epi16(low, zero);
                widened[i][1] = _mm_unpackhi_epi16(low, zero);
                widened[i][2] = _mm_unpacklo_epi16(high, zero);
                widened[i][3] = _mm_unpackhi_epi16(high, zero);
            }
            for (std::size_t k = 0; k < 4; ++k)
                ColumnSamples(widened[0][k], widened[1][k], widened[2][k], widened[3][k],
                              tile[group * 4 + k].data() + quad * 12);
        }
    }
    if constexpr (Drawn)
        for (std::int32_t i = 0; i < TileRows; ++i)
            std::memcpy(PictureRow(picture, r0 + i, width, height) + x0,
                        lines[static_cast<std::size_t>(i)].data(), sizeof(lines[0]));
    WriteTile(tile, r0, TileRows, x0, TileColumns, store);
}

#endif

// Rows r0 .. r0 + count - 1, all of whose bytes exist; `readableTail`: each
// row can be read 4 bytes past its last pixel.
template <bool Drawn, std::size_t Bytes>
void StoreWholeRows(const std::array<const std::uint8_t *, TileRows> &starts, std::int32_t r0,
                    std::int32_t count, bool readableTail, std::int32_t width, std::int32_t height,
                    SampleStore &store, std::uint32_t *picture)
{
    for (std::int32_t x0 = 0; x0 < width; x0 += TileColumns) {
#if defined(STEREOAIM_SSE2)
        // A whole tile of 3-byte pixels reads 4 bytes past its last pixel:
        // within the row, or past its end where the data goes on.
        const bool readable =
            Bytes == 4 || (x0 + TileColumns) * 3 + 4 <= width * 3 || readableTail;
        if (count == TileRows && x0 + TileColumns <= width && readable) {
            StoreWholeTile<Drawn, Bytes>(starts, r0, x0, width, height, store, picture);
            continue;
        }
#else
        (void)readableTail;
#endif
        StoreTile<Drawn, Bytes>(starts, r0, count, x0, std::min(TileColumns, width - x0), width,
                                height, store, picture);
    }
}

// Rows r0 .. r0 + count - 1 of which the data's end cuts one: sample by
// sample, -1 past the end.
void StoreCutRows(const PixelRows &rows, std::int32_t r0, std::int32_t count, SampleStore &store,
                  std::uint32_t *picture)
{
    for (std::int32_t x = 0; x < rows.width; ++x) {
        std::int32_t *out = store.Column(x) + static_cast<std::size_t>(r0) * SampleStore::Channels;
        for (std::int32_t i = 0; i < count; ++i, out += SampleStore::Channels) {
            const std::int32_t r = r0 + i;
            const auto fileRow = static_cast<std::size_t>(rows.topDown ? rows.height - 1 - r : r);
            const std::size_t at =
                fileRow * rows.stride + static_cast<std::size_t>(x) * rows.pixelBytes;
            for (std::size_t c = 0; c < 3; ++c)
                out[c] = at + c < rows.available ? std::int32_t{rows.data[at + c]} : -1;
            if (picture != nullptr) {
                const std::int32_t blue = out[0], green = out[1], red = out[2];
                PictureRow(picture, r, rows.width, rows.height)[x] =
                    (blue | green | red) < 0 ? MissingPixel
                                             : PicturePixel(static_cast<std::uint32_t>(red),
                                                            static_cast<std::uint32_t>(green),
                                                            static_cast<std::uint32_t>(blue));
            }
        }
    }
}

// One row's pixels into a picture row: `count` whole pixels at `from`, of
// which the row can be read `readable` bytes from its start.
void DrawRow(const std::uint8_t *from, std::int32_t count, std::size_t readable,
             std::uint32_t *to)
{
    std::int32_t x = 0;
#if defined(STEREOAIM_SSE2)
    // Four pixels read 16 bytes, 4 past their last.
    for (; x + 4 <= count && static_cast<std::size_t>(x) * 3 + 16 <= readable; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + x),
                         PicturePixels(from + static_cast<std::size_t>(x) * 3));
#else
    (void)readable;
#endif
    for (; x < count; ++x) {
        const std::uint8_t *pixel = from + static_cast<std::size_t>(x) * 3;
        to[x] = PicturePixel(pixel[2], pixel[1], pixel[0]);
    }
}

} // namespace

void DrawRows(const PixelRows &rows, FramePixels &picture)
{
    picture.width = rows.width;
    picture.height = rows.height;
    const std::size_t rowBytes = static_cast<std::size_t>(rows.width) * 3;
    for (std::int32_t r = 0; r < rows.height; ++r) {
        const auto fileRow = static_cast<std::size_t>(rows.topDown ? rows.height - 1 - r : r);
        const std::size_t start = fileRow * rows.stride;
        std::uint32_t *line = PictureRow(picture.pixels, r, rows.width, rows.height);
        if (start + rowBytes <= rows.available) {
            DrawRow(rows.data + start, rows.width, rows.available - start, line);
            continue;
        }
        // Cut by the end of the data: the pixels it reaches into are missing.
        const std::size_t held = start < rows.available ? rows.available - start : 0;
        const auto whole = static_cast<std::int32_t>(held / 3);
        if (whole > 0)
            DrawRow(rows.data + start, whole, held, line);
        std::fill(line + whole, line + rows.width, MissingPixel);
    }
}

void StoreRows(const PixelRows &rows, SampleStore &store, FramePixels *picture)
{
    const std::int32_t width = rows.width;
    const std::int32_t height = rows.height;
    const bool fourBytes = rows.pixelBytes == 4;
    std::uint32_t *pixels = nullptr;
    if (picture != nullptr && !fourBytes) {
        pixels = picture->pixels;
        picture->width = width;
        picture->height = height;
    }

    const std::size_t rowBytes = static_cast<std::size_t>(width) * rows.pixelBytes;
    for (std::int32_t r0 = 0; r0 < height; r0 += TileRows) {
        const std::int32_t count = std::min(TileRows, height - r0);
        std::array<const std::uint8_t *, TileRows> starts{};
        bool whole = true;
        bool readableTail = true;
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t r = r0 + i;
            const auto fileRow = static_cast<std::size_t>(rows.topDown ? height - 1 - r : r);
            const std::size_t start = fileRow * rows.stride;
            starts[static_cast<std::size_t>(i)] = rows.data + std::min(start, rows.available);
            whole = whole && start + rowBytes <= rows.available;
            readableTail = readableTail && start + rowBytes + 4 <= rows.available;
        }
        if (!whole)
            StoreCutRows(rows, r0, count, store, pixels);
        else if (fourBytes)
            StoreWholeRows<false, 4>(starts, r0, count, readableTail, width, height, store, nullptr);
        else if (pixels != nullptr)
            StoreWholeRows<true, 3>(starts, r0, count, readableTail, width, height, store, pixels);
        else
            StoreWholeRows<false, 3>(starts, r0, count, readableTail, width, height, store, nullptr);
    }
    EndStreamedWrites();
}

} // namespace stereoaim
