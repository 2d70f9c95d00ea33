#pragma once

#include <QImage>

#include "frames/FrameResult.h"

namespace stereoaim {

// Colour of a pixel that has a sample past the end of its file.
constexpr QRgb MissingSampleColour = MissingPixel;

// The picture that a load drew from the very samples the difference table
// reads (what is shown is what is measured), as an image that takes over its
// pixels without a copy.  Null for an empty picture.
QImage FrameImage(FramePixels &&picture);

} // namespace stereoaim
