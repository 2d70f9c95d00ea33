#include "ByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "frames/ZeroedBlock.h"

namespace stereoaim {

ByteBuffer::~ByteBuffer()
{
    if (bytes_ != nullptr)
        GiveBackLargeBlock(bytes_, capacity_);
}

ByteBuffer::ByteBuffer(ByteBuffer &&other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

ByteBuffer &ByteBuffer::operator=(ByteBuffer &&other) noexcept
{
    ByteBuffer moved(std::move(other));
    std::swap(bytes_, moved.bytes_);
    std::swap(size_, moved.size_);
    std::swap(capacity_, moved.capacity_);
    return *this;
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

} // namespace stereoaim
