/*
 * Compares the first bytes with known signatures and returns the first match, or Unknown when none
 * fits, as for an empty file.
 */
#include "FormatDetection.h"

#include <algorithm>
#include <initializer_list>

namespace stereoaim {

PictureFormat DetectFormat(const std::uint8_t *head, std::size_t size) noexcept
{
    auto starts = [&](std::initializer_list<std::uint8_t> sig) {
        // The size is tested first, so that a short head is not read past its end.
        return size >= sig.size() && std::equal(sig.begin(), sig.end(), head);
    };
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return PictureFormat::Png;
    if (starts({0xFF, 0xD8, 0xFF}))
        return PictureFormat::Jpeg;
    if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'}))
        return PictureFormat::Gif;
    if (starts({'I', 'I', 0x2A, 0x00}) || starts({'M', 'M', 0x00, 0x2A}))
        return PictureFormat::Tiff;
    // The whitespace after the digit is required: "P6" and a newline match, "P65" does not.
    if (size >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' &&
        (head[2] == ' ' || head[2] == '\t' || head[2] == '\n' || head[2] == '\r'))
        return PictureFormat::Pnm;
    // RIFF is a container for other data too, so bytes 8 to 11 must also name WEBP.
    if (size >= 12 && starts({'R', 'I', 'F', 'F'}) && std::equal(head + 8, head + 12, "WEBP"))
        return PictureFormat::Webp;
    if (starts({'B', 'M'}))
        return PictureFormat::Bmp;
    return PictureFormat::Unknown;
}

} // namespace stereoaim
