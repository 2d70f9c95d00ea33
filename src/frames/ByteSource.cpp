/*
 * Delivers bytes in order from a file or a block of memory, and loops over short reads for callers
 * that need a full buffer. Bytes between bufferPos_ and bufferEnd_ come before whatever the system
 * would give next, so they go out first. A file's end or error is remembered and stops further
 * system reads.
 */
#include "ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frames/SystemFile.h"

namespace stereoaim {

namespace {
constexpr std::size_t FileBufferSize = std::size_t{64} * 1024;
}

FileByteSource::FileByteSource(const std::string &path)
{
    file_ = OpenForReading(path, error_);
}

FileByteSource::~FileByteSource()
{
    if (IsOpen())
        CloseFile(file_);
}

std::size_t FileByteSource::ReadDirect(std::uint8_t *dest, std::size_t size)
{
    std::size_t done = 0;
    while (done < size && !ended_ && error_ == 0) {
        const std::ptrdiff_t got = ReadSome(file_, dest + done, size - done, error_);
        if (got > 0)
            done += static_cast<std::size_t>(got);
        else if (got == 0)
            ended_ = true;
    }
    return done;
}

std::size_t FileByteSource::Read(std::span<std::uint8_t> buffer)
{
    if (!IsOpen())
        return 0;
    std::size_t done = 0;
    // First what the buffer still holds.
    const std::size_t held = std::min(bufferEnd_ - bufferPos_, buffer.size());
    if (held > 0) {
        std::memcpy(buffer.data(), buffer_.data() + bufferPos_, held);
        bufferPos_ += held;
        done = held;
    }
    const std::size_t rest = buffer.size() - done;
    if (rest == 0 || ended_ || error_ != 0)
        return done;
    // The buffer is drained here, since rest > 0 means all held bytes were copied, so going past
    // it keeps the order. With 1000 bytes held, a request for 100000 copies those and reads 99000
    // directly.
    if (rest >= FileBufferSize)
        return done + ReadDirect(buffer.data() + done, rest);

    if (buffer_.empty())
        buffer_.resize(FileBufferSize);
    bufferPos_ = 0;
    bufferEnd_ = ReadDirect(buffer_.data(), buffer_.size());
    // The refill may stop short at the end while the file still had enough
    // for this request; hand over what there is either way.
    const std::size_t more = std::min(bufferEnd_, rest);
    std::memcpy(buffer.data() + done, buffer_.data(), more);
    bufferPos_ = more;
    return done + more;
}

std::size_t MemoryByteSource::Read(std::span<std::uint8_t> buffer)
{
    if (error_ != 0)
        return 0;
    const std::size_t limit = std::min(bytes_.size(), failAt_);
    // The inner min keeps the subtraction from wrapping when FailAfter() names an offset already
    // passed.
    const std::size_t count = std::min(buffer.size(), limit - std::min(pos_, limit));
    if (count > 0)
        std::memcpy(buffer.data(), bytes_.data() + pos_, count);
    pos_ += count;
    // A request that reaches past failAt_ fails in the same call: with 20 bytes and failAt_ 10, a
    // first request for 16 returns 10 and sets the error.
    if (count < buffer.size() && pos_ >= failAt_ && pos_ < bytes_.size())
        error_ = failError_ != 0 ? failError_ : EIO;
    return count;
}

std::size_t ReadFully(ByteSource &source, std::span<std::uint8_t> buffer)
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        const std::size_t got = source.Read(buffer.subspan(done));
        done += got;
        // A zero count must end the loop, or a source at its end would be asked forever.
        if (got == 0 || source.Failed())
            break;
    }
    return done;
}

} // namespace stereoaim
