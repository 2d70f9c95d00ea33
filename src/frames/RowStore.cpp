#include "RowStore.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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
// 192 bytes, three whole cache lines of the store.  Each row of the tile
// gives 16 pixels, one cache line, of a picture row whose width is a
// multiple of 16.
constexpr std::int32_t TileRows = 16;
constexpr std::int32_t TileColumns = 16;
// Samples from one column of the store to the next.
constexpr std::size_t ColumnStride = std::size_t{SampleStore::Height} * SampleStore::Channels;
// How far ahead along each of its 16 source rows a tile asks for the bytes
// of the tiles to come, in bytes: eight tiles.  The machine's own
// prefetching follows so many rows at once poorly.
constexpr std::uintptr_t ReadAhead = std::uintptr_t{8} * TileColumns * 3;

// The samples and the picture are written once and read much later, so
// where the machine can, whole cache lines of them go straight to memory:
// they are neither read in first nor kept in the cache at the expense of
// the file's bytes.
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

// A row of a tile's pixels, 16 of them, one whole cache line of the
// picture when `to` starts on one.
void WritePixelLine(std::uint32_t *to, const std::uint32_t *from)
{
#if defined(STEREOAIM_SSE2)
    for (std::size_t i = 0; i < TileColumns; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i *>(to + i),
                         _mm_load_si128(reinterpret_cast<const __m128i *>(from + i)));
#else
    std::memcpy(to, from, TileColumns * sizeof(std::uint32_t));
#endif
}

// Asks for the cache line that holds `address` to be on its way in; nothing
// where the compiler has no way to ask.  An address, not a pointer: it may
// lie past the data, where a prefetch is harmless.
void Prefetch([[maybe_unused]] std::uintptr_t address)
{
#if defined(STEREOAIM_SSE2)
    _mm_prefetch(reinterpret_cast<const char *>(address), _MM_HINT_T0);
#elif defined(__GNUC__)
    __builtin_prefetch(reinterpret_cast<const void *>(address));
#endif
}

// Waits until the writes that went straight to memory are done, so that
// whoever reads the store or the picture next sees them.
void EndStreamedWrites()
{
#if defined(STEREOAIM_SSE2)
    _mm_sfence();
#endif
}

enum class Picture { None, Plain, Streamed };

// The tile of rows r0 .. r0 + count - 1 (all of whose bytes exist) and
// columns x0 .. x0 + columns - 1.  starts[i] is where row r0 + i begins.
template <Picture Kind>
void StoreTile(const std::array<const std::uint8_t *, TileRows> &starts, std::int32_t r0,
               std::int32_t count, std::int32_t x0, std::int32_t columns, std::int32_t width,
               std::int32_t height, SampleStore &store, std::uint32_t *picture)
{
    constexpr std::size_t TileColumnSamples = std::size_t{TileRows} * SampleStore::Channels;
    alignas(16) std::array<std::array<std::int32_t, TileColumnSamples>, TileColumns> tile;
    const std::size_t at = static_cast<std::size_t>(x0) * 3;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t *pixel = starts[static_cast<std::size_t>(i)] + at;
        // The picture's rows run from the top.
        std::uint32_t *line = nullptr;
        if constexpr (Kind != Picture::None)
            line =
                picture +
                static_cast<std::size_t>(height - 1 - (r0 + i)) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x0);
        const std::size_t row = static_cast<std::size_t>(i) * SampleStore::Channels;
        Prefetch(reinterpret_cast<std::uintptr_t>(pixel) + ReadAhead);
        // A streamed tile is always 16 columns wide: the picture's width is
        // a multiple of 16.
        alignas(16) std::array<std::uint32_t, TileColumns> streamed;
        std::uint32_t *out = Kind == Picture::Streamed ? streamed.data() : line;
        for (std::int32_t k = 0; k < columns; ++k, pixel += 3) {
            const std::uint32_t blue = pixel[0], green = pixel[1], red = pixel[2];
            std::int32_t *sample = tile[static_cast<std::size_t>(k)].data() + row;
            sample[0] = static_cast<std::int32_t>(blue);
            sample[1] = static_cast<std::int32_t>(green);
            sample[2] = static_cast<std::int32_t>(red);
            if constexpr (Kind != Picture::None)
                out[k] = PicturePixel(red, green, blue);
        }
        if constexpr (Kind == Picture::Streamed)
            WritePixelLine(line, streamed.data());
    }
    std::int32_t *first = store.Column(x0) + static_cast<std::size_t>(r0) * SampleStore::Channels;
    for (std::int32_t k = 0; k < columns; ++k)
        WriteRun(first + static_cast<std::size_t>(k) * ColumnStride,
                 tile[static_cast<std::size_t>(k)].data(),
                 static_cast<std::size_t>(count) * SampleStore::Channels);
}

template <Picture Kind>
void StoreWholeRows(const std::array<const std::uint8_t *, TileRows> &starts, std::int32_t r0,
                    std::int32_t count, std::int32_t width, std::int32_t height, SampleStore &store,
                    std::uint32_t *picture)
{
    for (std::int32_t x0 = 0; x0 < width; x0 += TileColumns)
        StoreTile<Kind>(starts, r0, count, x0, std::min(TileColumns, width - x0), width, height,
                        store, picture);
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
            const std::size_t at = fileRow * rows.stride + static_cast<std::size_t>(x) * 3;
            for (std::size_t c = 0; c < 3; ++c)
                out[c] = at + c < rows.available ? std::int32_t{rows.data[at + c]} : -1;
            if (picture != nullptr) {
                const std::int32_t blue = out[0], green = out[1], red = out[2];
                picture[static_cast<std::size_t>(rows.height - 1 - r) *
                            static_cast<std::size_t>(rows.width) +
                        static_cast<std::size_t>(x)] =
                    (blue | green | red) < 0 ? MissingPixel
                                             : PicturePixel(static_cast<std::uint32_t>(red),
                                                            static_cast<std::uint32_t>(green),
                                                            static_cast<std::uint32_t>(blue));
            }
        }
    }
}

} // namespace

void StoreRows(const PixelRows &rows, SampleStore &store, FramePixels *picture)
{
    const std::int32_t width = rows.width;
    const std::int32_t height = rows.height;
    std::uint32_t *pixels = nullptr;
    if (picture != nullptr) {
        pixels = picture->pixels;
        picture->width = width;
        picture->height = height;
    }
    // Picture rows that start on a cache line take their pixels straight to
    // memory; others would leave cache lines half written there.
    const Picture kind = pixels == nullptr          ? Picture::None
                         : width % TileColumns == 0 ? Picture::Streamed
                                                    : Picture::Plain;

    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (std::int32_t r0 = 0; r0 < height; r0 += TileRows) {
        const std::int32_t count = std::min(TileRows, height - r0);
        std::array<const std::uint8_t *, TileRows> starts{};
        bool whole = true;
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t r = r0 + i;
            const auto fileRow = static_cast<std::size_t>(rows.topDown ? height - 1 - r : r);
            const std::size_t start = fileRow * rows.stride;
            starts[static_cast<std::size_t>(i)] = rows.data + std::min(start, rows.available);
            whole = whole && start + rowBytes <= rows.available;
        }
        if (!whole)
            StoreCutRows(rows, r0, count, store, pixels);
        else if (kind == Picture::Streamed)
            StoreWholeRows<Picture::Streamed>(starts, r0, count, width, height, store, pixels);
        else if (kind == Picture::Plain)
            StoreWholeRows<Picture::Plain>(starts, r0, count, width, height, store, pixels);
        else
            StoreWholeRows<Picture::None>(starts, r0, count, width, height, store, nullptr);
    }
    EndStreamedWrites();
}

} // namespace stereoaim
