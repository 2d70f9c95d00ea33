#pragma once

// The memory that the loads of one window read files and decode pictures
// into, kept from load to load as the sample stores are: a load takes no
// fresh memory from the system, and so waits for none to be provided, but
// where a file larger than any before needs more.

#include <cstddef>
#include <cstdint>

#include "frames/FrameResult.h"
#include "frames/PictureDecoder.h"
#include "frames/RowStore.h"
#include "frames/SampleStore.h"

namespace stereoaim {

// Bytes that grow when more are asked for than they hold and never shrink,
// in memory for large blocks (ZeroedBlock.h).  Unlike a vector's, a resize
// writes nothing into them: the reads that follow fill what is used.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;

    std::uint8_t *Data() noexcept { return bytes_; }
    const std::uint8_t *Data() const noexcept { return bytes_; }
    std::size_t Size() const noexcept { return size_; }
    std::size_t Capacity() const noexcept { return capacity_; }

    // `count` bytes, the first min(count, Size()) of them kept.
    void Resize(std::size_t count);

    // Room for `count` bytes, every page of it made real now.
    void Prepare(std::size_t count);

private:
    std::uint8_t *bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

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
    // (the decoded rows serve only the formats that Qt decodes).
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
