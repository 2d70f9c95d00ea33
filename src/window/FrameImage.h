#pragma once

#include <QImage>

#include "frames/FrameResult.h"

namespace stereoaim {

// The picture that a load drew from the very samples the difference table
// reads (what is shown is what is measured), as an image that takes over its
// pixels without a copy.  Null for an empty picture.
QImage FrameImage(FramePixels &&picture);

} // namespace stereoaim
