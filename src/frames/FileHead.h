#pragma once

// The first bytes of a frame file, as far as the file holds them: the 54
// bytes that the 24-bit rule takes for its header, which are also all that
// telling the format and routing the file need.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace stereoaim {

struct FileHead {
    static constexpr std::size_t Size = 54;

    std::array<std::uint8_t, Size> bytes{};
    std::size_t size = 0;

    std::span<const std::uint8_t> Held() const noexcept { return {bytes.data(), size}; }
    bool Whole() const noexcept { return size == Size; }
};

} // namespace stereoaim
