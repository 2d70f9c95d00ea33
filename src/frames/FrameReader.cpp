/*
 * Reads the head of a frame file and chooses between the 24-bit rule and the decoder. The head is
 * consumed from the source, so it is handed on to the chosen reader, which continues after it.
 */
#include "FrameReader.h"

#include <algorithm>

#include "frames/BitmapHeader.h"
#include "frames/DecodedReader.h"
#include "frames/FileHead.h"
#include "frames/FormatDetection.h"
#include "frames/LoadMemory.h"
#include "frames/RuleReader.h"

namespace stereoaim {

FrameResult ReadFrame(ByteSource &source, SampleStore &store, std::int32_t maxWidth,
                      std::int32_t maxHeight, PictureDecoder *decoder, FramePixels *picture,
                      LoadMemory *memory)
{
    FileHead head;
    head.size = ReadFully(source, head.bytes);
    // A failed read also leaves a short head, so it has to be told apart before the bytes are
    // judged as a file that simply ends early.
    if (source.Failed()) {
        FrameResult result;
        result.fault = FrameFault::ReadError;
        result.error = source.Error();
        return result;
    }
    // Caps the caller's limits so that an accepted frame cannot exceed the store's shape.
    maxWidth = std::min(maxWidth, SampleStore::Width);
    maxHeight = std::min(maxHeight, SampleStore::Height);

    RuleFile file;
    file.format = DetectFormat(head.bytes.data(), head.size);
    bool topDown = false;
    if (file.format == PictureFormat::Bmp) {
        const BitmapHeader bitmap = ParseBitmapHeader(head.Held());
        file.notTrueColour = NotTrueColour(bitmap);
        file.recordedOffset = bitmap.pixelOffset.value_or(0);
        topDown = bitmap.height && *bitmap.height < 0;
    }
    // A "BM" bitmap stored top-down is one for the decoder, unless the file
    // ends before its height field.
    const bool forRule =
        file.format == PictureFormat::Unknown ||
        (file.format == PictureFormat::Bmp && file.notTrueColour == FaultDetail::None && !topDown);
    LoadMemory ownMemory;
    LoadMemory &kept = memory != nullptr ? *memory : ownMemory;
    // The samples an earlier load left go in before its rows are overwritten.
    kept.StorePending();
    if (decoder != nullptr && !forRule)
        return ReadDecoded(source, head, file.format, maxWidth, maxHeight, *decoder, store,
                           picture, kept);
    // Without a decoder, files that the rule does not describe come here too, with their format
    // and notTrueColour in `file`.
    return ReadByRule(source, head, file, maxWidth, maxHeight, store, picture, kept);
}

FrameResult ReadFrameFile(const std::string &path, SampleStore &store, std::int32_t maxWidth,
                          std::int32_t maxHeight, PictureDecoder *decoder, FramePixels *picture,
                          LoadMemory *memory)
{
    FileByteSource file(path);
    if (!file.IsOpen()) {
        FrameResult result;
        result.fault = FrameFault::OpenError;
        result.error = file.Error();
        return result;
    }
    // The file is closed when this returns, by the destructor of `file`.
    return ReadFrame(file, store, maxWidth, maxHeight, decoder, picture, memory);
}

} // namespace stereoaim
