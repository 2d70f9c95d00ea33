#include "LoadMemory.h"

#include <algorithm>
#include <cstring>

#include "frames/FileHead.h"
#include "frames/SampleStore.h"

namespace stereoaim {

ByteBuffer::~ByteBuffer()
{
    if (bytes_ != nullptr)
        GiveBackLargeBlock(bytes_, capacity_);
}

void ByteBuffer::Resize(std::size_t count)
{
    if (count > capacity_) {
        // At least half as much again, so that a file read in growing
        // pieces moves its bytes only a few times.
        const std::size_t capacity = std::max(count, capacity_ + capacity_ / 2);
        auto *bytes = static_cast<std::uint8_t *>(TakeLargeBlock(capacity));
        if (bytes_ != nullptr) {
            std::memcpy(bytes, bytes_, size_);
            GiveBackLargeBlock(bytes_, capacity_);
        }
        bytes_ = bytes;
        capacity_ = capacity;
    }
    size_ = count;
}

void ByteBuffer::Prepare(std::size_t count)
{
    const std::size_t size = size_;
    Resize(std::max(count, size));
    size_ = size;
    // Writing the bytes past the kept ones makes their pages real.
    std::memset(bytes_ + size_, 0, capacity_ - size_);
}

void LoadMemory::Prepare()
{
    constexpr std::size_t LargestRows =
        static_cast<std::size_t>(SampleStore::Width) * 3 * SampleStore::Height;
    // Rows of a 24-bit file are padded to four bytes; 2048 pixels need none.
    file.Prepare(LargestRows + FileHead::Size);
}

void LoadMemory::StorePending()
{
    if (pendingStore_ == nullptr)
        return;
    StoreRows(pendingRows_, *pendingStore_, nullptr);
    pendingStore_ = nullptr;
}

void DeliverRows(const PixelRows &rows, SampleStore &store, FramePixels *picture,
                 LoadMemory *memory)
{
    if (memory == nullptr || !memory->deferStore) {
        StoreRows(rows, store, picture);
        return;
    }
    if (picture != nullptr)
        DrawRows(rows, *picture);
    memory->pendingRows_ = rows;
    memory->pendingStore_ = &store;
}

} // namespace stereoaim
