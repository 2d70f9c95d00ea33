#pragma once

// Sources of raw bytes for the frame reader: a file on disk and a block of
// memory.  Both are read in bulk; a short count from Read() means the data
// ended or a read failed, which Failed() tells apart.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace stereoaim {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Fills the front of `buffer` with the next bytes and returns how many it
    // wrote.  Fewer than buffer.size() means the end of the data, or a read
    // error when Failed() is true; every later call then returns 0.
    virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;

    // True once a read has failed for another reason than the end of the data.
    virtual bool Failed() const noexcept = 0;

    // The system's error number of the failure (errno), 0 when none.
    virtual int Error() const noexcept = 0;
};

// A file opened for reading raw bytes by its UTF-8 name, on every system
// alike, and closed with the object.  Reads go through a 64 KiB buffer; a
// request at least that large goes straight to the system, so a bulk read of
// the pixel data costs a handful of calls.
class FileByteSource final : public ByteSource {
public:
    explicit FileByteSource(const std::string &path);
    ~FileByteSource() override;

    FileByteSource(const FileByteSource &) = delete;
    FileByteSource &operator=(const FileByteSource &) = delete;

    // False when the file could not be opened; Error() then holds the reason,
    // EISDIR for a folder.
    bool IsOpen() const noexcept { return file_ >= 0; }

    std::size_t Read(std::span<std::uint8_t> buffer) override;
    bool Failed() const noexcept override { return error_ != 0; }
    int Error() const noexcept override { return error_; }

private:
    // Reads up to `size` bytes straight from the file, retrying short reads;
    // sets ended_ or error_ when it stops early.
    std::size_t ReadDirect(std::uint8_t *dest, std::size_t size);

    int file_ = -1; // NoFile
    int error_ = 0;
    bool ended_ = false;
    std::vector<std::uint8_t> buffer_;
    std::size_t bufferPos_ = 0;
    std::size_t bufferEnd_ = 0;
};

// Bytes held in memory; the span must outlive the source.  For tests, a read
// error can be injected after a given number of bytes.
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

    // After `offset` bytes have been delivered, the next read fails with `error`.
    void FailAfter(std::size_t offset, int error) noexcept
    {
        failAt_ = offset;
        failError_ = error;
    }

    std::size_t Read(std::span<std::uint8_t> buffer) override;
    bool Failed() const noexcept override { return error_ != 0; }
    int Error() const noexcept override { return error_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::size_t failAt_ = static_cast<std::size_t>(-1);
    int failError_ = 0;
    int error_ = 0;
};

// Reads until `buffer` is full, the data ends or a read fails; returns the
// count.  A ByteSource may deliver fewer bytes than asked only at the end, but
// this keeps callers safe with sources that deliver in pieces.
std::size_t ReadFully(ByteSource &source, std::span<std::uint8_t> buffer);

} // namespace stereoaim
