// libFuzzer target for the frame reader: any bytes, read by the 24-bit rule
// or checked and handed to a stand-in decoder.  The sanitizers report any
// read or write outside a buffer and any undefined behaviour; the checks
// below report a load that breaks the reader's promises.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "frames/ByteSource.h"
#include "frames/FrameReader.h"
#include "frames/PictureDecoder.h"
#include "frames/SampleStore.h"

namespace {

using namespace stereoaim;

// Answers with a picture of the size that the first bytes suggest, as a
// decoder that trusts the header would, so that the reader's own bounds are
// what keeps the store safe.
class EchoDecoder final : public PictureDecoder {
public:
    DecodeStatus Decode(std::span<const std::uint8_t> file, std::int32_t, std::int32_t,
                        DecodedPicture &picture) override
    {
        if (file.size() < 4)
            return DecodeStatus::Unreadable;
        picture.width = file[file.size() - 1] % 40 - 2;
        picture.height = file[file.size() - 2] % 40 - 2;
        const std::size_t size = file[file.size() - 3] % 2 == 0 && picture.width > 0 &&
                                         picture.height > 0
                                     ? static_cast<std::size_t>(picture.width) *
                                           static_cast<std::size_t>(picture.height) * 3
                                     : file[file.size() - 4];
        picture.bgr.assign(size, 0x5A);
        return DecodeStatus::Decoded;
    }
};

SampleStore &Store()
{
    static const auto store = std::make_unique<SampleStore>();
    return *store;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    // Small limits as well as the real ones, so that the limit checks are
    // reached by small inputs too.
    const std::int32_t maxWidth = size > 0 && (data[0] & 1) ? 64 : 2048;
    const std::int32_t maxHeight = size > 0 && (data[0] & 1) ? 48 : 1536;

    for (const bool withDecoder : {false, true}) {
        EchoDecoder decoder;
        MemoryByteSource source(bytes);
        // With the small limits, sentinels just outside the accepted region
        // show a write beyond it.
        const bool small = maxWidth < SampleStore::Width;
        if (small) {
            Store().Column(maxWidth - 1)[maxHeight * 3] = -77;
            Store().Column(maxWidth)[0] = -77;
        }
        const FrameResult result =
            ReadFrame(source, Store(), maxWidth, maxHeight, withDecoder ? &decoder : nullptr);
        if (result.Loaded()) {
            Check(result.width >= 1 && result.width <= maxWidth);
            Check(result.height >= 1 && result.height <= maxHeight);
            for (std::int32_t c = 0; c < 3; ++c) {
                const std::int32_t s = Store().At(result.width - 1, result.height - 1, c);
                Check(s >= -1 && s <= 255);
            }
        }
        if (small) {
            Check(Store().Column(maxWidth - 1)[maxHeight * 3] == -77);
            Check(Store().Column(maxWidth)[0] == -77);
        }
        Check(!FaultText(result).empty() || result.Loaded());
    }
    return 0;
}
