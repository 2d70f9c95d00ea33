#pragma once

// A PNG file's chunks where they lie, for the tests, the fuzz targets and
// the benchmarks that take files apart and put them together again.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace stereoaim::testing {

inline std::uint32_t Be32(const std::uint8_t *at)
{
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
           (std::uint32_t{at[2]} << 8) | std::uint32_t{at[3]};
}

inline void PutBe32(std::uint8_t *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Where a chunk lies in its file: its length field, which its name, its
// data and its CRC follow.
struct ChunkAt {
    std::size_t at = 0;
    std::size_t length = 0;

    bool Is(std::span<const std::uint8_t> file, const char *type) const
    {
        return std::memcmp(&file[at + 4], type, 4) == 0;
    }
    std::span<const std::uint8_t> Data(std::span<const std::uint8_t> file) const
    {
        return file.subspan(at + 8, length);
    }
};

// The chunks that lie whole in the file, one after another from the
// signature on, up to the first that the file cuts off.
inline std::vector<ChunkAt> ChunksOf(std::span<const std::uint8_t> file)
{
    std::vector<ChunkAt> chunks;
    for (std::size_t at = 8; file.size() >= 12 && at <= file.size() - 12;) {
        const std::size_t length = Be32(&file[at]);
        if (length > file.size() - 12 - at)
            break;
        chunks.push_back({at, length});
        at += 12 + length;
    }
    return chunks;
}

} // namespace stereoaim::testing
