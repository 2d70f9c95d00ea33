#include "PlainPng.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <libdeflate.h>

namespace stereoaim {

namespace {

constexpr std::array<std::uint8_t, 8> Signature{137, 'P', 'N', 'G', 13, 10, 26, 10};

// libpng's limits as Debian builds it: the longest chunk it reads (image data
// may be longer, up to what the picture needs) and the widest and highest
// picture.
constexpr std::size_t LongestChunk = 8000000;
constexpr std::uint32_t LargestSide = 1000000;

std::uint32_t Be32(const std::uint8_t *at)
{
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
           (std::uint32_t{at[2]} << 8) | std::uint32_t{at[3]};
}

constexpr std::uint32_t TypeOf(const char (&name)[5])
{
    return (static_cast<std::uint32_t>(name[0]) << 24) |
           (static_cast<std::uint32_t>(name[1]) << 16) |
           (static_cast<std::uint32_t>(name[2]) << 8) | static_cast<std::uint32_t>(name[3]);
}

constexpr std::uint32_t HeaderChunk = TypeOf("IHDR");
constexpr std::uint32_t DataChunk = TypeOf("IDAT");
constexpr std::uint32_t EndChunk = TypeOf("IEND");
constexpr std::uint32_t TransparencyChunk = TypeOf("tRNS");

// A chunk whose name starts with a capital is one a reader must understand.
constexpr bool Critical(std::uint32_t type)
{
    return (type & 0x20000000U) == 0;
}

struct Chunk {
    std::uint32_t type = 0;
    std::span<const std::uint8_t> data;
    std::uint32_t crc = 0;

    // The CRC runs over the name and the data, which lie together.
    bool CrcHolds() const
    {
        const std::uint8_t *name = data.data() - 4;
        return libdeflate_crc32(0, name, data.size() + 4) == crc;
    }
};

// Whether a chunk's name has the case of its third letter free, as every
// name PNG defines has it.  The bit is reserved: libpng 1.6.39 takes a
// chunk with it set as an unknown one, 1.6.48 stops at it.  A file must
// load the same on every libpng, so the stricter verdict holds.
constexpr bool ReservedBitClear(std::uint32_t type)
{
    return (type & 0x00002000U) == 0;
}

// The file's chunks one after another.  Next() is false where the file ends
// inside a chunk, or at a chunk libpng stops at whatever it is: a name not
// of letters, or one whose reserved bit is set (some versions stop there).
class Chunks {
public:
    explicit Chunks(std::span<const std::uint8_t> file) : file_(file) {}

    bool Next(Chunk &chunk)
    {
        if (file_.size() - at_ < 12)
            return false;
        const std::uint8_t *header = file_.data() + at_;
        const std::size_t length = Be32(header);
        if (length > file_.size() - at_ - 12)
            return false;
        for (int i = 4; i < 8; ++i) {
            const std::uint8_t letter = header[i];
            if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
                return false;
        }
        chunk.type = Be32(header + 4);
        if (!ReservedBitClear(chunk.type))
            return false;
        chunk.data = {header + 8, length};
        chunk.crc = Be32(header + 8 + length);
        at_ += 12 + length;
        return true;
    }

private:
    std::span<const std::uint8_t> file_;
    std::size_t at_ = 0;
};

// The zlib stream of the run of IDAT chunks that starts with `first`, into
// `stream`: where it lies, when one chunk holds it, or else joined into
// `joined`.  False where a chunk of the run is amiss: longer than
// `longest`, its CRC failing, or cut off.  The chunk after the run goes
// into `after`, and `chunks` on past it.
bool TakeImageData(Chunks &chunks, Chunk first, std::size_t longest, ByteBuffer &joined,
                   std::span<const std::uint8_t> &stream, Chunk &after)
{
    // The run's size, and whether it is in one piece, from the chunks'
    // headers alone; their data is read once, below.
    Chunks run = chunks;
    std::size_t size = first.data.size();
    std::size_t pieces = first.data.empty() ? 0 : 1;
    stream = first.data;
    Chunk chunk;
    for (;;) {
        if (!run.Next(chunk))
            return false;
        if (chunk.type != DataChunk)
            break;
        // The sizes add up to no more than the file's.
        size += chunk.data.size();
        if (!chunk.data.empty()) {
            ++pieces;
            stream = chunk.data;
        }
    }
    std::uint8_t *to = nullptr;
    if (pieces > 1) {
        joined.Resize(size);
        to = joined.Data();
        stream = {to, size};
    }
    // Each chunk checked, and copied while its bytes are in the cache.
    chunk = first;
    for (;;) {
        if (chunk.data.size() > longest || !chunk.CrcHolds())
            return false;
        if (to != nullptr && !chunk.data.empty()) {
            std::memcpy(to, chunk.data.data(), chunk.data.size());
            to += chunk.data.size();
        }
        if (!chunks.Next(chunk))
            return false;
        if (chunk.type != DataChunk)
            break;
    }
    after = chunk;
    return true;
}

// The rows, `size` bytes, inflated from the whole zlib stream in one call.
// False on any error of the stream or its checksum, and where the stream
// gives fewer bytes or more, or ends before the image data does.
//
// libdeflate decodes a few forms of data that zlib refuses and no encoder
// writes (the length codes 286 and 287, the distance codes 30 and 31, a
// code of one codeword read through the half it leaves unused, an empty
// distance code put to use, a code-length code of one codeword): a stream
// built of them, its checksum right, is taken here where libpng, which
// inflates with zlib, refuses the file.
bool Inflate(std::span<const std::uint8_t> stream, std::uint8_t *rows, std::size_t size)
{
    struct Free {
        void operator()(libdeflate_decompressor *inflater) const
        {
            libdeflate_free_decompressor(inflater);
        }
    };
    const std::unique_ptr<libdeflate_decompressor, Free> inflater(libdeflate_alloc_decompressor());
    if (inflater == nullptr || stream.empty())
        return false;
    // Asked for no count of the bytes written, libdeflate fails a stream
    // that does not give exactly `size`.
    std::size_t read = 0;
    return libdeflate_zlib_decompress_ex(inflater.get(), stream.data(), stream.size(), rows, size,
                                         &read, nullptr) == LIBDEFLATE_SUCCESS &&
           read == stream.size();
}

// --- unfiltering -------------------------------------------------------------

// Where the rows go: the picture's own pixels, 0xFFRRGGBB in a machine word,
// or blue, green and red bytes.
struct Output {
    std::uint32_t *picture = nullptr;
    std::uint8_t *bgr = nullptr;
};

// A pixel is handled as one 32-bit word, whatever its size: its samples,
// then bytes that mean nothing (the samples after it in the file, or what
// the filter made of them).  The Paeth rows below take a word as a lane of
// a vector.  A word's first byte is its lowest, as on every machine the
// program is built for, which the picture's pixels rely on.
static_assert(std::endian::native == std::endian::little, "a pixel's first byte is its lowest");

// How unfiltered rows are kept.  A pixel takes `Stride` bytes, its samples
// first, red and blue exchanged where `Swapped`, and `Fill` set in its word
// as it is stored.  Colour without alpha is unfiltered into the output
// itself, whose rows are the rows above for the rows after them: Paeth and
// the other filters treat each sample alike, so the order of red, green
// and blue does not matter to them, and the fourth byte of a picture's
// pixel, 255, is one they make and no sample reads.  Other pixels are
// unfiltered into rows of the decoder's own, four bytes a pixel, and put
// into the output from there.
struct OwnRows {
    static constexpr std::size_t Stride = 4;
    static constexpr bool Swapped = false;
    static constexpr std::uint32_t Fill = 0;
    static constexpr bool Final = false;
};

struct PictureRows {
    static constexpr std::size_t Stride = 4;
    static constexpr bool Swapped = true;
    static constexpr std::uint32_t Fill = 0xFF000000U;
    static constexpr bool Final = true;
};

struct BgrRows {
    static constexpr std::size_t Stride = 3;
    static constexpr bool Swapped = true;
    static constexpr std::uint32_t Fill = 0;
    static constexpr bool Final = true;
};

// Up to eight samples of a pixel side by side, each in 16 bits.
using Lanes = std::int16_t __attribute__((vector_size(16)));
using LaneBytes = std::uint8_t __attribute__((vector_size(8)));

// Sixteen samples, of four pixels, each in 8 bits; and the same four
// pixels as words.
using Samples = std::uint8_t __attribute__((vector_size(16)));
using Pixels = std::uint32_t __attribute__((vector_size(16)));

// The rows of the decoder's own carry room after their end, so that four
// pixels are loaded as 16 bytes.  A pixel of the inflated rows is loaded
// as 8 bytes from its first sample on: past the last row, into the
// overrun.  A pixel of the row above is loaded as 4 bytes, which run on
// into the row below where a pixel takes 3.
constexpr std::size_t RowSlack = 16;
static_assert(DecoderRoom::Overrun >= sizeof(LaneBytes),
              "the inflated rows are loaded as the rows made");

// A pixel's four bytes, of the file's rows from its first sample on, or of
// rows unfiltered.
std::uint32_t LoadPixel(const std::uint8_t *at)
{
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, at, sizeof pixel);
    return pixel;
}

// Pixel x of an unfiltered row.  Where a pixel takes 3 bytes, the fourth
// of the word is the next pixel's first, which that pixel's store
// overwrites; a row's last pixel, not `followed`, stores only its own.
template <class Layout>
void StorePixel(std::uint8_t *row, std::size_t x, bool followed, std::uint32_t pixel)
{
    pixel |= Layout::Fill;
    std::memcpy(row + x * Layout::Stride, &pixel, followed ? sizeof pixel : Layout::Stride);
}

// Red and blue exchanged in each of four pixels' words, where the layout
// asks for it.
template <class Layout>
Pixels Arranged(Pixels pixels)
{
    if constexpr (Layout::Swapped) {
        using Halves = std::uint16_t __attribute__((vector_size(16)));
        const auto halves = reinterpret_cast<Halves>(pixels);
        const auto turned = reinterpret_cast<Pixels>(
            __builtin_shufflevector(halves, halves, 1, 0, 3, 2, 5, 4, 7, 6));
        return (turned & 0x00FF00FFU) | (pixels & 0xFF00FF00U);
    } else {
        return pixels;
    }
}

template <class Layout>
Lanes Arranged(Lanes lanes)
{
    if constexpr (Layout::Swapped)
        return __builtin_shufflevector(lanes, lanes, 2, 1, 0, 3, 4, 5, 6, 7);
    else
        return lanes;
}

// A pixel of the file's rows, as 8 bytes from its first sample on.
Lanes Load(const std::uint8_t *at)
{
    LaneBytes bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return __builtin_convertvector(bytes, Lanes);
}

// A pixel of the row above, as its word.
Lanes LoadAbove(const std::uint8_t *at)
{
    LaneBytes bytes{};
    std::memcpy(&bytes, at, sizeof(std::uint32_t));
    return __builtin_convertvector(bytes, Lanes);
}

template <class Layout>
void Store(std::uint8_t *row, std::size_t x, std::size_t width, Lanes lanes)
{
    const LaneBytes bytes = __builtin_convertvector(lanes, LaneBytes);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, &bytes, sizeof pixel);
    StorePixel<Layout>(row, x, x + 1 < width, pixel);
}

template <int Bpp, class Layout>
void UnfilterNone(const std::uint8_t *raw, std::uint8_t *out, std::size_t width)
{
    for (std::size_t x = 0; x < width; ++x)
        Store<Layout>(out, x, width, Arranged<Layout>(Load(raw + x * Bpp)));
}

template <int Bpp, class Layout>
void UnfilterSub(const std::uint8_t *raw, std::uint8_t *out, std::size_t width)
{
    Lanes left{};
    for (std::size_t x = 0; x < width; ++x) {
        left = (Arranged<Layout>(Load(raw + x * Bpp)) + left) & 0xFF;
        Store<Layout>(out, x, width, left);
    }
}

template <int Bpp, class Layout>
void UnfilterUp(const std::uint8_t *raw, const std::uint8_t *prior, std::uint8_t *out,
                std::size_t width)
{
    for (std::size_t x = 0; x < width; ++x)
        Store<Layout>(out, x, width,
                      Arranged<Layout>(Load(raw + x * Bpp)) +
                          LoadAbove(prior + x * Layout::Stride));
}

template <int Bpp, class Layout>
void UnfilterAverage(const std::uint8_t *raw, const std::uint8_t *prior, std::uint8_t *out,
                     std::size_t width)
{
    Lanes left{};
    for (std::size_t x = 0; x < width; ++x) {
        const Lanes upper = LoadAbove(prior + x * Layout::Stride);
        left = (Arranged<Layout>(Load(raw + x * Bpp)) + ((left + upper) >> 1)) & 0xFF;
        Store<Layout>(out, x, width, left);
    }
}

Samples Max(Samples x, Samples y)
{
    return x > y ? x : y;
}

Samples Min(Samples x, Samples y)
{
    return x < y ? x : y;
}

// A comparison's answer, all ones where it holds, as samples.
template <typename Mask>
Samples Where(Mask mask)
{
    return reinterpret_cast<Samples>(mask);
}

// The predictor of the left, upper and upper-left samples nearest to their
// gradient, ties going left, then up, for 16 samples at once in 8 bits.
// The gradient p = a + b - c lies |b - c| from a and |a - c| from b, which
// both fit; |a + b - 2c| from c does not, and is not needed: where b - c
// and a - c have the same sign it is their sum, no less than either, so
// that c is never nearest; where their signs differ it is the difference
// of the two, and c loses to a where 2|b - c| <= |a - c|, and to b where
// 2|a - c| <= |b - c|.
Samples Paeth(Samples left, Samples upper, Samples upperLeft)
{
    const Samples upperMax = Max(upper, upperLeft);
    const Samples leftMax = Max(left, upperLeft);
    const Samples toLeft = upperMax - Min(upper, upperLeft);
    const Samples toUpper = leftMax - Min(left, upperLeft);
    const Samples sameSign = Where(Where(upperMax == upper) == Where(leftMax == left));
    const Samples leftWins = Where(toLeft <= Max(toUpper >> 1, toUpper & sameSign));
    const Samples upperWins = Where(toUpper <= ((toLeft >> 1) | sameSign));
    const Samples notLeft = (upper & upperWins) | (upperLeft & ~upperWins);
    return (left & leftWins) | (notLeft & ~leftWins);
}

// Each Paeth row is this many pixels behind the one above, so that its
// upper pixels were made that many steps before its left ones and their
// part of the predictor waits on nothing; and as many Paeth rows as are
// side by side at most, four for each vector.
constexpr std::size_t WaveLag = 2;
constexpr std::size_t WaveVectors = 2;
constexpr std::size_t WaveRows = 4 * WaveVectors;

// Rows that all predict by Paeth, four for each of the vectors V, side by
// side, each Lag pixels behind the one above: a vector holds a pixel of
// each of four rows, each of them below the one before and Lag pixels to
// its left.  A row's pixel waits on the one to its left, so the rows'
// chains run side by side; and its upper pixel is the one that the row
// above made Lag steps before, moved a lane on.  `raw[k]` is row k's
// samples as filtered, `out[k]` where it is unfiltered, `prior` the row
// above the first unfiltered; the first `count` rows are the file's, and
// the rest read the last of those and write rows of their own, unused.
// Each vector and each row is named by a constant, so that the rows' state
// stays in registers.
template <int Bpp, class Layout, std::size_t Lag, std::size_t... V>
void UnfilterPaethRows(std::index_sequence<V...> /*vectors*/,
                       const std::array<const std::uint8_t *, 4 * sizeof...(V)> &raw,
                       const std::array<std::uint8_t *, 4 * sizeof...(V)> &out,
                       const std::uint8_t *prior, std::size_t count, std::size_t width)
{
    constexpr std::size_t Vectors = sizeof...(V);
    constexpr std::size_t Rows = 4 * Vectors;
    using Step = std::array<Pixels, Vectors>;
    // The pixels made in the last Lag steps, the last first, and the upper
    // pixels of the step before.
    std::array<Step, Lag> made{};
    Step upperLeft{};

    // Step t makes pixel t of the first row and t - Lag k of row k; at the
    // edges, only the pixels within a row of the file's.  Inside, no row's
    // pixel is its last.
    auto step = [&]<bool Edges>(std::size_t t) __attribute__((always_inline)) {
        auto within = [&](std::size_t k) {
            return !Edges || (k < count && t >= Lag * k && t - Lag * k < width);
        };
        auto filtered = [&](std::size_t k) {
            return within(k) ? LoadPixel(raw[k] + (t - Lag * k) * Bpp) : 0;
        };
        auto store = [&](std::size_t k, std::uint32_t pixel) {
            if (within(k))
                StorePixel<Layout>(out[k], t - Lag * k, !Edges || t - Lag * k + 1 < width, pixel);
        };
        const std::uint32_t above = !Edges || t < width ? LoadPixel(prior + t * Layout::Stride) : 0;
        // Each row's upper pixel: the pixel the row above made Lag steps
        // before.
        const Step &then = made[Lag - 1];
        const Step before = {
            (V == 0 ? Pixels{0, 0, 0, above} : then[(V + Vectors - 1) % Vectors])...};
        const Step upper = {__builtin_shufflevector(then[V], before[V], 7, 0, 1, 2)...};
        const Step filters = {Arranged<Layout>(Pixels{
            filtered(4 * V), filtered(4 * V + 1), filtered(4 * V + 2), filtered(4 * V + 3)})...};
        const Step left = made[0];
        for (std::size_t i = Lag - 1; i > 0; --i)
            made[i] = made[i - 1];
        ((made[0][V] = reinterpret_cast<Pixels>(reinterpret_cast<Samples>(filters[V]) +
                                                Paeth(reinterpret_cast<Samples>(left[V]),
                                                      reinterpret_cast<Samples>(upper[V]),
                                                      reinterpret_cast<Samples>(upperLeft[V])))),
         ...);
        upperLeft = upper;
        ((store(4 * V, made[0][V][0]), store(4 * V + 1, made[0][V][1]),
          store(4 * V + 2, made[0][V][2]), store(4 * V + 3, made[0][V][3])),
         ...);
    };

    // Each row's steps before its first pixel make zeros (so that its
    // pixel to the left and the row above's then read as PNG has them,
    // zero); those after its last make what nobody uses.
    constexpr std::size_t Behind = Lag * (Rows - 1);
    const std::size_t steps = width + Behind;
    const std::size_t inside = width - 1; // the first step that makes a last pixel
    std::size_t t = 0;
    for (; t < std::min(Behind, inside); ++t)
        step.template operator()<true>(t);
    for (; t < inside; ++t)
        step.template operator()<false>(t);
    for (; t < steps; ++t)
        step.template operator()<true>(t);
}

// Up to WaveRows Paeth rows, in as few vectors as hold them.
template <int Bpp, class Layout, std::size_t Vectors = 1>
void UnfilterPaethRun(const std::array<const std::uint8_t *, WaveRows> &raw,
                      const std::array<std::uint8_t *, WaveRows> &out, const std::uint8_t *prior,
                      std::size_t count, std::size_t width)
{
    if constexpr (Vectors < WaveVectors) {
        if (count > 4 * Vectors)
            return UnfilterPaethRun<Bpp, Layout, Vectors + 1>(raw, out, prior, count, width);
    }
    std::array<const std::uint8_t *, 4 * Vectors> from;
    std::array<std::uint8_t *, 4 * Vectors> to;
    std::copy_n(raw.begin(), from.size(), from.begin());
    std::copy_n(out.begin(), to.size(), to.begin());
    UnfilterPaethRows<Bpp, Layout, WaveLag>(std::make_index_sequence<Vectors>(), from, to, prior,
                                            count, width);
}

// A row back from any filter but Paeth into `out`, against the row above
// it unfiltered (zero above the first).  False for a filter PNG does not
// have.
template <int Bpp, class Layout>
bool Unfilter(std::uint8_t filter, const std::uint8_t *raw, const std::uint8_t *prior,
              std::uint8_t *out, std::size_t width)
{
    switch (filter) {
    case 0:
        UnfilterNone<Bpp, Layout>(raw, out, width);
        return true;
    case 1:
        UnfilterSub<Bpp, Layout>(raw, out, width);
        return true;
    case 2:
        UnfilterUp<Bpp, Layout>(raw, prior, out, width);
        return true;
    case 3:
        UnfilterAverage<Bpp, Layout>(raw, prior, out, width);
        return true;
    default:
        return false;
    }
}

// --- rows to the picture ----------------------------------------------------

// Four pixels of the decoder's own rows as 0x00RRGGBB, from red, green and
// blue for colour and the grey for grey, in their first bytes; alpha, after
// them, is dropped as it stands.
template <int Bpp>
Pixels Colours(Pixels pixels)
{
    const Pixels first = pixels & 0xFF;
    if constexpr (Bpp >= 3)
        return (first << 16) | (pixels & 0xFF00) | ((pixels >> 16) & 0xFF);
    else
        return first | (first << 8) | (first << 16);
}

// A row of the decoder's own into the output.
template <int Bpp>
void PutRow(const std::uint8_t *row, std::size_t width, Output output, std::size_t y)
{
    constexpr std::size_t Group = 4;
    constexpr std::size_t Stride = OwnRows::Stride;
    std::size_t x = 0;
    if (output.picture != nullptr) {
        std::uint32_t *out = output.picture + y * width;
        for (; x + Group <= width; x += Group) {
            Pixels pixels;
            std::memcpy(&pixels, row + x * Stride, sizeof pixels);
            pixels = Colours<Bpp>(pixels) | PictureRows::Fill;
            std::memcpy(out + x, &pixels, sizeof pixels);
        }
        for (; x < width; ++x)
            out[x] = Colours<Bpp>(Pixels{LoadPixel(row + x * Stride)})[0] | PictureRows::Fill;
        return;
    }
    // Blue, green and red are the lowest three bytes of 0x00RRGGBB; four
    // pixels' of them are gathered into 12 bytes.
    using Quads = std::uint64_t __attribute__((vector_size(16)));
    std::uint8_t *out = output.bgr + y * width * 3;
    for (; x + Group <= width; x += Group) {
        Pixels pixels;
        std::memcpy(&pixels, row + x * Stride, sizeof pixels);
        const Quads quads = reinterpret_cast<Quads>(Colours<Bpp>(pixels));
        // Each pair of pixels in 6 bytes, then the second pair moved down
        // by 2 to follow the first.
        const Samples pairs =
            reinterpret_cast<Samples>((quads & 0xFFFFFF) | ((quads >> 8) & 0xFFFFFF000000));
        const Samples none{};
        const Samples down = __builtin_shufflevector(pairs, none, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                                     12, 13, 14, 15, 16, 16);
        const Samples first6 = {255, 255, 255, 255, 255, 255};
        const Samples packed = (pairs & first6) | (down & ~first6);
        std::memcpy(out + x * 3, &packed, Group * 3);
    }
    for (; x < width; ++x) {
        const std::uint32_t colour = Colours<Bpp>(Pixels{LoadPixel(row + x * Stride)})[0];
        out[x * 3] = static_cast<std::uint8_t>(colour);
        out[x * 3 + 1] = static_cast<std::uint8_t>(colour >> 8);
        out[x * 3 + 2] = static_cast<std::uint8_t>(colour >> 16);
    }
}

// The inflated rows, each a filter byte and its samples, unfiltered one
// after another, those that predict by Paeth up to WaveRows at once, and
// in the output.
template <int Bpp, class Layout>
bool DecodeRows(const std::uint8_t *inflated, std::uint32_t width, std::uint32_t height,
                Output output)
{
    constexpr std::uint8_t PaethFilter = 4;
    const std::size_t rawStride = 1 + std::size_t{width} * Bpp;
    // Rows of the decoder's own, each with some room after it: zeros above
    // the first row, and WaveRows more, which are unfiltered into where the
    // output does not take them.
    const std::size_t stride = std::size_t{width} * Layout::Stride + RowSlack;
    std::vector<std::uint8_t> rows((1 + WaveRows) * stride, 0);
    std::uint8_t *prior = rows.data();
    std::array<std::uint8_t *, WaveRows> own;
    for (std::size_t k = 0; k < WaveRows; ++k)
        own[k] = rows.data() + (1 + k) * stride;
    std::uint8_t *const final =
        output.picture != nullptr ? reinterpret_cast<std::uint8_t *>(output.picture) : output.bgr;
    const std::size_t finalStride = std::size_t{width} * Layout::Stride;
    // Where row y + k is unfiltered, the k-th of a run.
    auto target = [&](std::size_t y, std::size_t k) {
        if constexpr (Layout::Final)
            return final + (y + k) * finalStride;
        else
            return own[k];
    };
    // After rows y .. y + count - 1, unfiltered, the last of them as the
    // row above the next.
    auto made = [&](std::size_t y, std::size_t count) {
        if constexpr (Layout::Final) {
            prior = target(y, count - 1);
        } else {
            for (std::size_t k = 0; k < count; ++k)
                PutRow<Bpp>(own[k], width, output, y + k);
            std::swap(prior, own[count - 1]);
        }
    };
    for (std::uint32_t y = 0; y < height;) {
        const std::uint8_t *raw = inflated + rawStride * y;
        if (raw[0] != PaethFilter) {
            if (!Unfilter<Bpp, Layout>(raw[0], raw + 1, prior, target(y, 0), width))
                return false;
            made(y, 1);
            ++y;
            continue;
        }
        std::size_t count = 1;
        while (count < WaveRows && y + count < height && raw[rawStride * count] == PaethFilter)
            ++count;
        std::array<const std::uint8_t *, WaveRows> raws;
        std::array<std::uint8_t *, WaveRows> outs;
        for (std::size_t k = 0; k < WaveRows; ++k) {
            raws[k] = raw + rawStride * std::min(k, count - 1) + 1;
            outs[k] = k < count ? target(y, k) : own[k];
        }
        UnfilterPaethRun<Bpp, Layout>(raws, outs, prior, count, width);
        made(y, count);
        y += static_cast<std::uint32_t>(count);
    }
    return true;
}

// Colour without alpha unfiltered into the output itself, any other
// pixels through rows of the decoder's own.
template <int Bpp>
bool DecodeRows(const std::uint8_t *inflated, std::uint32_t width, std::uint32_t height,
                Output output)
{
    if constexpr (Bpp == 3) {
        if (output.picture != nullptr)
            return DecodeRows<Bpp, PictureRows>(inflated, width, height, output);
        return DecodeRows<Bpp, BgrRows>(inflated, width, height, output);
    } else {
        return DecodeRows<Bpp, OwnRows>(inflated, width, height, output);
    }
}

} // namespace

PlainPng DecodePlainPng(std::span<const std::uint8_t> file, std::int32_t maxWidth,
                        std::int32_t maxHeight, DecodedPicture &picture)
{
    if (file.size() < Signature.size() ||
        !std::equal(Signature.begin(), Signature.end(), file.begin()))
        return PlainPng::NotPlain;
    Chunks chunks(file.subspan(Signature.size()));
    Chunk chunk;
    if (!chunks.Next(chunk) || chunk.type != HeaderChunk || chunk.data.size() != 13 ||
        !chunk.CrcHolds())
        return PlainPng::NotPlain;
    const std::uint8_t *header = chunk.data.data();
    const std::uint32_t width = Be32(header);
    const std::uint32_t height = Be32(header + 4);
    const int depth = header[8];
    const int colourType = header[9];
    if (maxWidth <= 0 || maxHeight <= 0 || width == 0 || height == 0 || width > LargestSide ||
        height > LargestSide || width > static_cast<std::uint32_t>(maxWidth) ||
        height > static_cast<std::uint32_t>(maxHeight) || depth != 8 || header[10] != 0 ||
        header[11] != 0 || header[12] != 0)
        return PlainPng::NotPlain;
    int bpp = 0;
    switch (colourType) {
    case 0:
        bpp = 1;
        break; // grey
    case 2:
        bpp = 3;
        break; // red, green, blue
    case 4:
        bpp = 2;
        break; // grey, alpha
    case 6:
        bpp = 4;
        break; // red, green, blue, alpha
    default:
        return PlainPng::NotPlain;
    }

    // Up to the image data, only chunks that change no sample.
    do {
        if (!chunks.Next(chunk))
            return PlainPng::NotPlain;
        if (chunk.type != DataChunk && (Critical(chunk.type) || chunk.type == TransparencyChunk ||
                                        chunk.data.size() > LongestChunk))
            return PlainPng::NotPlain;
    } while (chunk.type != DataChunk);

    const std::size_t rowBytes = std::size_t{width} * static_cast<std::size_t>(bpp);
    const std::size_t rawBytes = (rowBytes + 1) * height;
    std::span<const std::uint8_t> stream;
    if (!TakeImageData(chunks, chunk,
                       std::min<std::size_t>(std::max(LongestChunk, rawBytes),
                                             std::numeric_limits<std::int32_t>::max()),
                       picture.room.joined, stream, chunk))
        return PlainPng::NotPlain;

    // After the image data, up to IEND, again only chunks that change nothing.
    for (;;) {
        if (chunk.type == EndChunk) {
            if (!chunk.data.empty() || !chunk.CrcHolds())
                return PlainPng::NotPlain;
            break;
        }
        if (Critical(chunk.type) || chunk.data.size() > LongestChunk || !chunks.Next(chunk))
            return PlainPng::NotPlain;
    }

    // The rows as inflated, and the bytes after them that their loads read.
    ByteBuffer &inflated = picture.room.inflated;
    inflated.Resize(rawBytes + DecoderRoom::Overrun);
    std::memset(inflated.Data() + rawBytes, 0, DecoderRoom::Overrun);
    if (!Inflate(stream, inflated.Data(), rawBytes))
        return PlainPng::NotPlain;

    Output output;
    picture.drawn = picture.picture != nullptr;
    if (picture.drawn) {
        output.picture = picture.picture; // the limits hold the picture to its room
    } else {
        picture.bgr.resize(std::size_t{width} * height * 3);
        output.bgr = picture.bgr.data();
    }
    bool rows = false;
    switch (bpp) {
    case 1:
        rows = DecodeRows<1>(inflated.Data(), width, height, output);
        break;
    case 2:
        rows = DecodeRows<2>(inflated.Data(), width, height, output);
        break;
    case 3:
        rows = DecodeRows<3>(inflated.Data(), width, height, output);
        break;
    default:
        rows = DecodeRows<4>(inflated.Data(), width, height, output);
        break;
    }
    if (!rows)
        return PlainPng::NotPlain;
    picture.width = static_cast<std::int32_t>(width);
    picture.height = static_cast<std::int32_t>(height);
    return PlainPng::Decoded;
}

bool TakenByEveryLibpng(std::span<const std::uint8_t> file, std::size_t end)
{
    if (end < Signature.size() || end > file.size())
        return false;
    Chunks chunks(file.subspan(Signature.size(), end - Signature.size()));
    Chunk chunk;
    while (chunks.Next(chunk))
        if (chunk.type == EndChunk)
            return chunk.data.data() + chunk.data.size() + 4 == file.data() + end &&
                   chunk.CrcHolds();
    return false;
}

} // namespace stereoaim
