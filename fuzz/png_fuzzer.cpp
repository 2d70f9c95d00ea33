// The PNG decoder against libpng alone, over any bytes: the same status,
// and for a file decoded the same size and samples, whether the plain path
// took it or left it to libpng; and decoded again into the room of a
// frame's picture, as the window decodes, the colours of those samples.
// Each input is tried as it is, and again with every chunk's CRC and the
// image data's checksum made right, so that the damage reaches the
// compressed data and the rows.
//
// The one difference allowed: libdeflate decodes a few forms of compressed
// data that zlib, and so libpng, refuse (PlainPng.cpp names them).  A file
// the plain path takes and libpng refuses passes where the rows it gave,
// deflated anew, make a file that libpng takes with the same samples; such
// files are counted, and the count printed at the end of a run.

#include <libdeflate.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "StoreWatch.h"
#include "decoder/PlainPng.h"
#include "decoder/PngDecoder.h"
#include "frames/FrameResult.h"
#include "support/PngChunks.h"

namespace {

using namespace stereoaim;
using Bytes = std::vector<std::uint8_t>;

using testing::Be32;
using testing::ChunkAt;
using testing::ChunksOf;
using testing::PutBe32;

// Whether the file ends inside a chunk before IEND, its length and name
// read whole.  libpng then takes as much memory as the chunk claims, up to
// 2 GB, before it finds the file too short, which soon fills a run's
// memory limit; and the plain path leaves such a file to libpng at once, so
// the two cannot disagree on it.
bool EndsInsideAChunk(std::span<const std::uint8_t> file)
{
    for (std::size_t at = 8; file.size() >= 8 && at <= file.size() - 8;) {
        const std::size_t length = Be32(&file[at]);
        if (file.size() - at < 12 || length > file.size() - at - 12)
            return true;
        if (std::memcmp(&file[at + 4], "IEND", 4) == 0)
            return false;
        at += 12 + length;
    }
    return false;
}

void MendCrcs(Bytes &file, const std::vector<ChunkAt> &chunks)
{
    for (const ChunkAt &chunk : chunks)
        PutBe32(&file[chunk.at + 8 + chunk.length],
                libdeflate_crc32(0, &file[chunk.at + 4], chunk.length + 4));
}

struct Inflater {
    struct Free {
        void operator()(libdeflate_decompressor *inflater) const
        {
            libdeflate_free_decompressor(inflater);
        }
    };
    std::unique_ptr<libdeflate_decompressor, Free> inflater{libdeflate_alloc_decompressor()};
};

// Into `mended`, the file with the checksum after its image data's
// deflate stream made right, where libdeflate finds the stream's end; and
// every CRC.  What it works in is kept from input to input, so that the
// run's memory stays as it was.
void Mend(std::span<const std::uint8_t> file, Bytes &mended)
{
    mended.assign(file.begin(), file.end());
    const std::vector<ChunkAt> chunks = ChunksOf(mended);
    static Bytes joined;
    joined.clear();
    for (const ChunkAt &chunk : chunks)
        if (chunk.Is(mended, "IDAT"))
            joined.insert(joined.end(), &mended[chunk.at + 8],
                          &mended[chunk.at + 8] + chunk.length);
    static Inflater inflater;
    static Bytes rows(std::size_t{1} << 16);
    std::size_t read = 0;
    std::size_t written = 0;
    if (joined.size() > 2 &&
        libdeflate_deflate_decompress_ex(inflater.inflater.get(), joined.data() + 2,
                                         joined.size() - 2, rows.data(), rows.size(), &read,
                                         &written) == LIBDEFLATE_SUCCESS &&
        joined.size() - 2 - read >= 4) {
        PutBe32(joined.data() + 2 + read, libdeflate_adler32(1, rows.data(), written));
        std::size_t from = 0;
        for (const ChunkAt &chunk : chunks)
            if (chunk.Is(mended, "IDAT")) {
                std::memcpy(&mended[chunk.at + 8], joined.data() + from, chunk.length);
                from += chunk.length;
            }
    }
    MendCrcs(mended, chunks);
}

// The file with the rows `rows` deflated anew, by libdeflate, into one IDAT
// in place of the ones it had.
Bytes Redeflated(std::span<const std::uint8_t> file, std::span<const std::uint8_t> rows)
{
    struct Free {
        void operator()(libdeflate_compressor *deflater) const
        {
            libdeflate_free_compressor(deflater);
        }
    };
    const std::unique_ptr<libdeflate_compressor, Free> deflater(libdeflate_alloc_compressor(6));
    Bytes stream(libdeflate_zlib_compress_bound(deflater.get(), rows.size()));
    stream.resize(libdeflate_zlib_compress(deflater.get(), rows.data(), rows.size(), stream.data(),
                                           stream.size()));
    Bytes out(file.begin(), file.begin() + 8);
    bool placed = false;
    for (const ChunkAt &chunk : ChunksOf(file)) {
        if (chunk.Is(file, "IDAT")) {
            if (placed)
                continue;
            placed = true;
            const std::size_t at = out.size();
            out.resize(at + 12 + stream.size());
            PutBe32(&out[at], static_cast<std::uint32_t>(stream.size()));
            std::memcpy(&out[at + 4], "IDAT", 4);
            std::memcpy(&out[at + 8], stream.data(), stream.size());
            PutBe32(&out[at + 8 + stream.size()],
                    libdeflate_crc32(0, &out[at + 4], stream.size() + 4));
            continue;
        }
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(chunk.at),
                   file.begin() + static_cast<std::ptrdiff_t>(chunk.at + 12 + chunk.length));
    }
    return out;
}

// What a run met, printed at its end.
struct Counts {
    std::size_t files = 0;   // compared
    std::size_t decoded = 0; // by both alike
    std::size_t plainly = 0; // of those, by the plain path
    std::size_t allowed = 0; // taken plainly, refused by libpng for the form of the data
};

Counts &Met()
{
    static Counts counts;
    return counts;
}

[[noreturn]] void Disagree(const char *what, DecodeStatus ours, DecodeStatus alone)
{
    std::fprintf(stderr, "the decoder and libpng alone disagree: %s (status %d, libpng's %d)\n",
                 what, static_cast<int>(ours), static_cast<int>(alone));
    std::abort();
}

bool SamePicture(const DecodedPicture &a, const DecodedPicture &b)
{
    return a.width == b.width && a.height == b.height && a.bgr == b.bgr;
}

// Each decoder's pictures are kept from input to input, as the window keeps
// its memory from load to load.
DecodedPicture &Kept(int which)
{
    static DecodedPicture pictures[4];
    return pictures[which];
}

// Decoded into the room of a frame's picture, where the decoder draws
// without the samples, the file shows the colours of `samples`.
STEREOAIM_PLAIN_LOOP bool DrawsTheSamples(std::span<const std::uint8_t> file,
                                          fuzzing::Limits limits, const DecodedPicture &samples)
{
    static const auto room = std::make_unique<std::uint32_t[]>(FramePixels::Capacity);
    DecodedPicture &drawn = Kept(3);
    drawn.picture = room.get();
    if (DecodePng(file, limits.width, limits.height, drawn) != DecodeStatus::Decoded ||
        !drawn.drawn || drawn.width != samples.width || drawn.height != samples.height)
        return false;
    const std::size_t pixels =
        static_cast<std::size_t>(samples.width) * static_cast<std::size_t>(samples.height);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t *bgr = &samples.bgr[3 * i];
        if (room[i] != PicturePixel(bgr[2], bgr[1], bgr[0]))
            return false;
    }
    return true;
}

void Compare(std::span<const std::uint8_t> file, fuzzing::Limits limits)
{
    DecodedPicture &ours = Kept(0);
    DecodedPicture &alone = Kept(1);
    const DecodeStatus status = DecodePng(file, limits.width, limits.height, ours);
    const DecodeStatus expected = DecodePngWithLibpng(file, limits.width, limits.height, alone);
    ++Met().files;
    if (status == expected) {
        if (status != DecodeStatus::Decoded)
            return;
        if (!SamePicture(ours, alone))
            Disagree("the samples differ", status, expected);
        if (!DrawsTheSamples(file, limits, alone))
            Disagree("the picture drawn differs from the samples", status, expected);
        ++Met().decoded;
        Met().plainly +=
            DecodePlainPng(file, limits.width, limits.height, Kept(2)) == PlainPng::Decoded;
        return;
    }
    if (status != DecodeStatus::Decoded || expected != DecodeStatus::Unreadable)
        Disagree("the status differs", status, expected);
    // Taken plainly where libpng refuses: allowed where only the form of
    // the compressed data made the difference.
    const std::vector<ChunkAt> chunks = ChunksOf(file);
    if (chunks.empty() || !chunks.front().Is(file, "IHDR") || chunks.front().length != 13)
        Disagree("a file without a header was taken", status, expected);
    constexpr std::size_t channels[] = {1, 0, 3, 0, 2, 0, 4};
    const std::uint8_t colourType = file[chunks.front().at + 17];
    const std::size_t rowsBytes =
        static_cast<std::size_t>(ours.height) *
        (1 + static_cast<std::size_t>(ours.width) * channels[colourType % 7]);
    if (rowsBytes + DecoderRoom::Overrun != ours.room.inflated.Size())
        Disagree("the rows inflated are not the picture's", status, expected);
    DecodedPicture &again = Kept(2);
    if (DecodePngWithLibpng(Redeflated(file, {ours.room.inflated.Data(), rowsBytes}), limits.width,
                            limits.height, again) != DecodeStatus::Decoded ||
        !SamePicture(ours, again))
        Disagree("the same rows deflated anew decode otherwise", status, expected);
    ++Met().allowed;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
    std::atexit([] {
        const Counts &met = Met();
        std::printf("png_fuzzer: %zu files compared, %zu decoded alike (%zu of them plainly), "
                    "%zu taken plainly that libpng refuses for the form of their compressed "
                    "data alone, no other disagreement\n",
                    met.files, met.decoded, met.plainly, met.allowed);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    if (EndsInsideAChunk(file))
        return 0;
    const fuzzing::Limits limits = fuzzing::LimitsFor(file);
    Compare(file, limits);
    static Bytes mended;
    Mend(file, mended);
    if (!std::equal(mended.begin(), mended.end(), file.begin(), file.end()))
        Compare(mended, limits);
    return 0;
}
