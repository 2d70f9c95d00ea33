#pragma once

// Telling a picture format by the first bytes of a file.

#include <cstddef>
#include <cstdint>

#include "frames/FrameResult.h"

namespace stereoaim {

// The format that the first bytes of a file announce (at least 12 bytes are
// needed to tell them all; fewer give Unknown for the longer signatures).
PictureFormat DetectFormat(const std::uint8_t *head, std::size_t size) noexcept;

} // namespace stereoaim
