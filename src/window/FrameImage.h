#pragma once

#include <QImage>

#include <cstdint>

#include "frames/SampleStore.h"

namespace stereoaim {

// Colour of a pixel that has a sample past the end of its file.
constexpr QRgb MissingSampleColour = qRgb(255, 0, 255);

// The picture of a frame, top row first, built from the very samples the
// difference table reads: what is shown is what is measured.
QImage FrameImage(const SampleStore &store, std::int32_t width, std::int32_t height);

} // namespace stereoaim
