#pragma once

// Large blocks of zeroed memory that are made real when they are taken, in
// as few steps as the system allows, so that the first writes into them do
// not wait while the system provides the memory one page at a time.  This
// is the one place where the core asks the operating system for memory
// itself; where it cannot, the standard allocator serves and each page is
// touched once.

#include <cstddef>

namespace stereoaim {

// Memory for a vector that may grow large, as the loads' buffers do: blocks
// of at least a huge page come straight from the system (zeroed, on huge
// pages where the kernel offers them, so that making them real takes one
// step for every 2 MiB instead of one for every 4 KiB), smaller ones from
// the standard allocator.
void *TakeLargeBlock(std::size_t bytes);
void GiveBackLargeBlock(void *block, std::size_t bytes) noexcept;

template <class T> struct LargeBlockAllocator {
    using value_type = T;

    LargeBlockAllocator() = default;
    template <class U> LargeBlockAllocator(const LargeBlockAllocator<U> & /*other*/) noexcept {}

    T *allocate(std::size_t count) { return static_cast<T *>(TakeLargeBlock(count * sizeof(T))); }
    void deallocate(T *block, std::size_t count) noexcept
    {
        GiveBackLargeBlock(block, count * sizeof(T));
    }
    friend bool operator==(const LargeBlockAllocator &, const LargeBlockAllocator &) noexcept
    {
        return true;
    }
};

class ZeroedBlock {
public:
    // When the pages are made real: at once, or by a call of MakeReal()
    // (from another thread, say, while this one goes on).
    enum class Pages { Now, Later };

    // `bytes` bytes of zeros starting on a cache line.  Throws
    // std::bad_alloc when the memory cannot be had.
    explicit ZeroedBlock(std::size_t bytes, Pages pages = Pages::Now);
    ~ZeroedBlock();

    // Makes every page real, once more where they are already; the bytes
    // stay as they are.  Throws std::bad_alloc when the system has not the
    // memory.  Nobody may use the bytes while it runs.
    void MakeReal() const;

    ZeroedBlock(const ZeroedBlock &) = delete;
    ZeroedBlock &operator=(const ZeroedBlock &) = delete;

    void *Data() const noexcept { return data_; }
    std::size_t Size() const noexcept { return size_; }

private:
    void *data_ = nullptr; // inside what was taken from the system
    std::size_t size_ = 0;
    void *taken_ = nullptr; // what goes back to the system
    std::size_t takenSize_ = 0;
};

} // namespace stereoaim
