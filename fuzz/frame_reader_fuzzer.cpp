// The frame reader over any bytes: read by the 24-bit rule, or checked and
// handed to a stand-in decoder that believes whatever the file says.  The
// sanitizers report any read or write outside a buffer and any undefined
// behaviour; StoreWatch reports a load that breaks the reader's promises.

#include <cstdint>
#include <span>

#include "StoreWatch.h"
#include "frames/ByteSource.h"
#include "frames/FrameReader.h"
#include "frames/PictureDecoder.h"

namespace {

using namespace stereoaim;

// Answers with a picture of a size that the last bytes suggest, often one
// that contradicts its own buffer, so that the reader's own bounds are what
// keeps the store safe.
class EchoDecoder final : public PictureDecoder {
public:
    DecodeStatus Decode(PictureFormat, std::span<const std::uint8_t> file, std::int32_t,
                        std::int32_t, DecodedPicture &picture) override
    {
        if (file.size() < 4)
            return DecodeStatus::Unreadable;
        const std::uint8_t last = file[file.size() - 1];
        if (last == 0xDA)
            return DecodeStatus::Damaged;
        picture.width = last % 40 - 2;
        picture.height = file[file.size() - 2] % 40 - 2;
        const std::size_t size =
            file[file.size() - 3] % 2 == 0 && picture.width > 0 && picture.height > 0
                ? static_cast<std::size_t>(picture.width) *
                      static_cast<std::size_t>(picture.height) * 3
                : file[file.size() - 4];
        picture.bgr.assign(size, 0x5A);
        return DecodeStatus::Decoded;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const fuzzing::Limits limits = fuzzing::LimitsFor(bytes);
    for (const bool withDecoder : {false, true}) {
        EchoDecoder decoder;
        MemoryByteSource source(bytes);
        FramePixels picture = fuzzing::Watch().Picture();
        const FrameResult result =
            ReadFrame(source, fuzzing::Watch().Store(), limits.width, limits.height,
                      withDecoder ? &decoder : nullptr, &picture);
        fuzzing::Watch().Check(result, picture, limits);
    }
    return 0;
}
