#pragma once

// The memory that the loads of one window read files and decode pictures
// into, kept from load to load as the sample stores are: a load takes no
// fresh memory from the system, and so waits for none to be provided, but
// where a file larger than any before needs more.

#include <cstddef>
#include <cstdint>

#include "frames/ByteBuffer.h"
#include "frames/FrameResult.h"
#include "frames/PictureDecoder.h"
#include "frames/RowStore.h"
#include "frames/SampleStore.h"

namespace stereoaim {

struct LoadMemory {
    // The bytes of a file: the pixel data of a file read by the 24-bit rule,
    // or a whole file for a decoder.
    ByteBuffer file;
    // What a decoder made of a file.
    DecodedPicture decoded;

    // Set by the owner: a load that succeeds draws its picture at once and
    // leaves its samples to StorePending(), which stores them from the rows
    // kept here.  What the user waits for is the picture; the samples can
    // follow on another thread while it is painted.  Until then no other
    // load may use this memory, and nobody may read the store.
    bool deferStore = false;

    // Whether a load left samples to store.
    bool Pending() const noexcept { return pendingStore_ != nullptr; }
    // Stores them, if any.
    void StorePending();

    // Gives the file buffer the room that the largest frame a store holds
    // needs as a 24-bit file, with every page made real, so that even the
    // first load of such a frame takes no fresh memory.  A compressed file
    // of that frame is smaller; its pixels go straight into the picture
    // (the decoded rows serve only the formats that Qt decodes), by way of
    // the decoder's room, which is made real for that frame too.
    void Prepare();

private:
    friend void DeliverRows(const PixelRows &, SampleStore &, FramePixels *, LoadMemory *);
    PixelRows pendingRows_;
    SampleStore *pendingStore_ = nullptr;
};

// The last step of every load that succeeds: `rows` go into `store` and,
// with a `picture`, are drawn there; at once, or, where `memory` asks for
// it, the picture at once and the samples by memory->StorePending().  The
// rows must then lie in `memory`.
void DeliverRows(const PixelRows &rows, SampleStore &store, FramePixels *picture,
                 LoadMemory *memory);

} // namespace stereoaim
