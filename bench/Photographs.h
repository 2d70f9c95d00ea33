#pragma once

// The photographs the benchmarks load as a user's frames: two of those that
// Debian's mate-backgrounds package ships (nature/Wood.jpg, 2560 x 1920,
// and nature/TwoWings.jpg, 2560 x 1600), scaled by Qt to 2048 x 1536, the
// largest frame, and saved by Qt in the formats a user brings.

#include <QImage>

#include <cstdint>
#include <vector>

namespace stereoaim::bench {

inline constexpr int PhotographWidth = 2048;
inline constexpr int PhotographHeight = 1536;
inline constexpr int PhotographCount = 2;

// Photograph `variant` (0 or 1) at the frame size, in Qt's 32-bit RGB.  A
// null image where the package is missing, which is then said on stderr
// with the package to install.
QImage Photograph(int variant);

// The image as Qt saves it in `format` ("PNG", "JPEG"); `quality` as
// QImage::save takes it, -1 for the format's default.
std::vector<std::uint8_t> Encode(const QImage &image, const char *format, int quality);

} // namespace stereoaim::bench
