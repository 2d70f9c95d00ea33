#pragma once

#include <cstddef>
#include <cstdint>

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
    // The bytes move; the buffer moved from is empty.
    ByteBuffer(ByteBuffer &&other) noexcept;
    ByteBuffer &operator=(ByteBuffer &&other) noexcept;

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

} // namespace stereoaim
