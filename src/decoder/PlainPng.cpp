#include "PlainPng.h"

#include <algorithm>
#include <array>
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

// Up to eight samples of a pixel side by side, each in 16 bits.
using Lanes = std::int16_t __attribute__((vector_size(16)));
using LaneBytes = std::uint8_t __attribute__((vector_size(8)));

// The rows carry room after their end, so that a pixel's samples are loaded
// as one word and stored as another.
constexpr std::size_t RowSlack = sizeof(LaneBytes);
static_assert(DecoderRoom::Overrun >= RowSlack, "the inflated rows are loaded as the rows made");

Lanes Load(const std::uint8_t *at)
{
    LaneBytes bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return __builtin_convertvector(bytes, Lanes);
}

// Stores a pixel's samples and one byte after them, which the next pixel's
// store overwrites.  Rows are unfiltered from one buffer into another, so
// that no load reads what a store has just begun to write.
void Store(std::uint8_t *at, Lanes lanes)
{
    const LaneBytes bytes = __builtin_convertvector(lanes, LaneBytes);
    std::memcpy(at, &bytes, 4);
}

Lanes Abs(Lanes lanes)
{
    return lanes < 0 ? -lanes : lanes;
}

template <int Bpp>
void UnfilterSub(const std::uint8_t *raw, std::uint8_t *out, std::size_t rowBytes)
{
    Lanes left{};
    for (std::size_t i = 0; i < rowBytes; i += Bpp) {
        left = (Load(raw + i) + left) & 0xFF;
        Store(out + i, left);
    }
}

template <int Bpp>
void UnfilterAverage(const std::uint8_t *raw, const std::uint8_t *prior, std::uint8_t *out,
                     std::size_t rowBytes)
{
    Lanes left{};
    for (std::size_t i = 0; i < rowBytes; i += Bpp) {
        left = (Load(raw + i) + ((left + Load(prior + i)) >> 1)) & 0xFF;
        Store(out + i, left);
    }
}

// The predictor of the left, upper and upper-left samples nearest to their
// gradient, ties going left, then up.
Lanes Paeth(Lanes left, Lanes upper, Lanes upperLeft)
{
    const Lanes toLeft = Abs(upper - upperLeft);
    const Lanes toUpper = Abs(left - upperLeft);
    const Lanes toUpperLeft = Abs(left + upper - upperLeft - upperLeft);
    return ((toLeft <= toUpper) & (toLeft <= toUpperLeft)) ? left
           : toUpper <= toUpperLeft                        ? upper
                                                           : upperLeft;
}

template <int Bpp>
void UnfilterPaeth(const std::uint8_t *raw, const std::uint8_t *prior, std::uint8_t *out,
                   std::size_t rowBytes)
{
    Lanes left{};
    Lanes upperLeft{};
    for (std::size_t i = 0; i < rowBytes; i += Bpp) {
        const Lanes upper = Load(prior + i);
        left = (Load(raw + i) + Paeth(left, upper, upperLeft)) & 0xFF;
        Store(out + i, left);
        upperLeft = upper;
    }
}

// Two rows that both predict by Paeth, the second a pixel behind the first:
// each pixel waits on the one to its left, so the two rows' chains run side
// by side, and the second row's upper samples come straight from the first.
template <int Bpp>
void UnfilterPaethPair(const std::uint8_t *raw1, const std::uint8_t *raw2,
                       const std::uint8_t *prior, std::uint8_t *out1, std::uint8_t *out2,
                       std::size_t rowBytes)
{
    Lanes left1{};      // the first row's pixel just made
    Lanes upperLeft1{}; // and the one above the pixel before it
    Lanes left2{};
    Lanes upperLeft2{}; // the first row's pixel two behind
    for (std::size_t i = 0; i < rowBytes; i += Bpp) {
        if (i > 0) {
            const std::size_t at = i - Bpp;
            left2 = (Load(raw2 + at) + Paeth(left2, left1, upperLeft2)) & 0xFF;
            Store(out2 + at, left2);
            upperLeft2 = left1;
        }
        const Lanes upper = Load(prior + i);
        left1 = (Load(raw1 + i) + Paeth(left1, upper, upperLeft1)) & 0xFF;
        Store(out1 + i, left1);
        upperLeft1 = upper;
    }
    const std::size_t at = rowBytes - Bpp;
    left2 = (Load(raw2 + at) + Paeth(left2, left1, upperLeft2)) & 0xFF;
    Store(out2 + at, left2);
}

// A row back from its filter into `out`, against the row above it
// unfiltered (zero above the first).  False for a filter PNG does not have.
template <int Bpp>
bool Unfilter(std::uint8_t filter, const std::uint8_t *raw, const std::uint8_t *prior,
              std::uint8_t *out, std::size_t rowBytes)
{
    switch (filter) {
    case 0:
        std::memcpy(out, raw, rowBytes);
        return true;
    case 1:
        UnfilterSub<Bpp>(raw, out, rowBytes);
        return true;
    case 2:
        for (std::size_t i = 0; i < rowBytes; ++i)
            out[i] = static_cast<std::uint8_t>(raw[i] + prior[i]);
        return true;
    case 3:
        UnfilterAverage<Bpp>(raw, prior, out, rowBytes);
        return true;
    case 4:
        UnfilterPaeth<Bpp>(raw, prior, out, rowBytes);
        return true;
    default:
        return false;
    }
}

// --- rows to the picture ----------------------------------------------------

// Where the rows go: the picture's own pixels, 0xFFRRGGBB in a machine word,
// or blue, green and red bytes.
struct Output {
    std::uint32_t *picture = nullptr;
    std::uint8_t *bgr = nullptr;
};

// Red, green and blue at `at` for colour, the grey at `at` for grey; alpha,
// after them, is dropped as it stands.
template <int Bpp>
void PutRow(const std::uint8_t *row, std::size_t width, Output output, std::size_t y)
{
    constexpr bool colour = Bpp >= 3;
    if (output.picture != nullptr) {
        std::uint32_t *out = output.picture + y * width;
        for (std::size_t x = 0; x < width; ++x, row += Bpp) {
            const std::uint32_t red = row[0];
            const std::uint32_t green = colour ? row[1] : red;
            const std::uint32_t blue = colour ? row[2] : red;
            out[x] = 0xFF000000U | (red << 16) | (green << 8) | blue;
        }
    } else {
        std::uint8_t *out = output.bgr + y * width * 3;
        for (std::size_t x = 0; x < width; ++x, row += Bpp, out += 3) {
            out[0] = colour ? row[2] : row[0];
            out[1] = colour ? row[1] : row[0];
            out[2] = row[0];
        }
    }
}

// The inflated rows, each a filter byte and its samples, unfiltered and put
// into the picture one after another.
template <int Bpp>
bool DecodeRows(const std::uint8_t *inflated, std::uint32_t width, std::uint32_t height,
                Output output)
{
    constexpr std::uint8_t PaethFilter = 4;
    const std::size_t rowBytes = std::size_t{width} * Bpp;
    const std::size_t rawStride = 1 + rowBytes;
    // Three rows unfiltered: the one above and the two being made, each
    // with some room after it.
    const std::size_t stride = rowBytes + RowSlack;
    std::vector<std::uint8_t> rows(3 * stride, 0);
    std::uint8_t *prior = rows.data();
    std::uint8_t *out1 = prior + stride;
    std::uint8_t *out2 = out1 + stride;
    for (std::uint32_t y = 0; y < height;) {
        const std::uint8_t *raw1 = inflated + rawStride * y;
        if (raw1[0] != PaethFilter || y + 1 == height) {
            if (!Unfilter<Bpp>(raw1[0], raw1 + 1, prior, out1, rowBytes))
                return false;
            PutRow<Bpp>(out1, width, output, y);
            std::swap(prior, out1);
            ++y;
            continue;
        }
        const std::uint8_t *raw2 = raw1 + rawStride;
        if (raw2[0] == PaethFilter) {
            UnfilterPaethPair<Bpp>(raw1 + 1, raw2 + 1, prior, out1, out2, rowBytes);
        } else {
            UnfilterPaeth<Bpp>(raw1 + 1, prior, out1, rowBytes);
            if (!Unfilter<Bpp>(raw2[0], raw2 + 1, out1, out2, rowBytes))
                return false;
        }
        PutRow<Bpp>(out1, width, output, y);
        PutRow<Bpp>(out2, width, output, y + 1);
        std::swap(prior, out2);
        y += 2;
    }
    return true;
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
    if (!TakeImageData(chunks, chunk, std::min<std::size_t>(std::max(LongestChunk, rawBytes),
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
