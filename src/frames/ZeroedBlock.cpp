#include "ZeroedBlock.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#if defined(__linux__)
#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace stereoaim {

namespace {

// The smallest page size of the systems we run on: touching one byte in
// each such step makes every page real.
constexpr std::size_t SmallPage = 4096;

void TouchEachPage(void *block, std::size_t bytes) noexcept
{
    auto *bytesOf = static_cast<volatile unsigned char *>(block);
    // Each byte written is the one read there, so that what the block holds
    // stays.
    for (std::size_t at = 0; at < bytes; at += SmallPage)
        bytesOf[at] = bytesOf[at];
}

#if defined(__linux__)

// The huge pages that the kernel backs memory with on request.  A block is
// placed on a multiple of their size, so that the kernel can give it one
// for each whole one it spans; it ends with the system's page that holds
// its last byte, so that where it ends inside a huge page, that part takes
// only the pages it uses.
constexpr std::size_t HugePage = std::size_t{2} << 20;

std::size_t WholePages(std::size_t bytes)
{
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// Makes the pages of `bytes` bytes at `data` real, in one call where the
// kernel has it.
void Populate(void *data, std::size_t bytes)
{
    // A kernel older than the call refuses it, and then the pages are
    // touched.
#if defined(MADV_POPULATE_WRITE)
    if (madvise(data, bytes, MADV_POPULATE_WRITE) == 0)
        return;
    if (errno == ENOMEM)
        throw std::bad_alloc();
#endif
    TouchEachPage(data, bytes);
}

// `bytes` (whole pages) of anonymous memory, zeroed by the kernel, on
// a huge-page boundary, with the kernel asked for huge pages.
void *MapZeroed(std::size_t bytes)
{
    const std::size_t mapped = bytes + HugePage;
    void *map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        throw std::bad_alloc();
    // Only what lies on the boundary is kept.
    const auto start = reinterpret_cast<std::uintptr_t>(map);
    const std::uintptr_t block = (start + HugePage - 1) / HugePage * HugePage;
    if (block > start)
        munmap(map, block - start);
    if (start + mapped > block + bytes)
        munmap(reinterpret_cast<void *>(block + bytes), start + mapped - (block + bytes));

    void *const data = reinterpret_cast<void *>(block);
    // Advice: a kernel without huge pages refuses it.
    madvise(data, bytes, MADV_HUGEPAGE);
    return data;
}

#else

constexpr std::size_t CacheLine = 64;

#endif

} // namespace

void *TakeLargeBlock(std::size_t bytes)
{
#if defined(__linux__)
    if (bytes >= HugePage)
        return MapZeroed(WholePages(bytes));
#endif
    return ::operator new(bytes);
}

void GiveBackLargeBlock(void *block, [[maybe_unused]] std::size_t bytes) noexcept
{
#if defined(__linux__)
    if (bytes >= HugePage) {
        munmap(block, WholePages(bytes));
        return;
    }
#endif
    ::operator delete(block);
}

ZeroedBlock::ZeroedBlock(std::size_t bytes, Pages pages) : size_(bytes)
{
#if defined(__linux__)
    takenSize_ = WholePages(bytes);
    taken_ = MapZeroed(takenSize_);
    data_ = taken_;
    if (pages == Pages::Now) {
        try {
            Populate(data_, takenSize_);
        } catch (...) {
            munmap(taken_, takenSize_);
            throw;
        }
    }
#else
    // One cache line more than asked, to align the block within.
    std::size_t space = bytes + CacheLine;
    takenSize_ = space;
    taken_ = std::calloc(space, 1);
    void *aligned = taken_;
    if (aligned == nullptr || std::align(CacheLine, bytes, aligned, space) == nullptr) {
        std::free(taken_);
        throw std::bad_alloc();
    }
    data_ = aligned;
    if (pages == Pages::Now)
        TouchEachPage(data_, bytes);
#endif
}

void ZeroedBlock::MakeReal() const
{
#if defined(__linux__)
    Populate(taken_, takenSize_);
#else
    TouchEachPage(data_, size_);
#endif
}

ZeroedBlock::~ZeroedBlock()
{
#if defined(__linux__)
    munmap(taken_, takenSize_);
#else
    std::free(taken_);
#endif
}

} // namespace stereoaim
