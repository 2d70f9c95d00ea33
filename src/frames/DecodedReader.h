#pragma once

// Files that the 24-bit rule does not describe: read whole, checked for the
// faults that decoders let through, handed to a decoder, and stored from
// the rows it gives back.

#include <cstddef>
#include <cstdint>

#include "frames/ByteSource.h"
#include "frames/FileHead.h"
#include "frames/FrameResult.h"
#include "frames/LoadMemory.h"
#include "frames/PictureDecoder.h"
#include "frames/SampleStore.h"

namespace stereoaim {

// Files handed to a decoder are held in memory whole, up to this size.
inline constexpr std::size_t MaxDecodedFileBytes = std::size_t{256} << 20;

// Reads the rest of a file of the given format whose first bytes are
// `head` into memory.file, and decodes it into memory.decoded.  The limits
// are inclusive and within the store's shape.  All or nothing: the store is
// written only when the result says None.
FrameResult ReadDecoded(ByteSource &source, const FileHead &head, PictureFormat format,
                        std::int32_t maxWidth, std::int32_t maxHeight, PictureDecoder &decoder,
                        SampleStore &store, FramePixels *picture, LoadMemory &memory);

} // namespace stereoaim
