#pragma once

// Reading a frame file into a side's sample store.
//
// One decision per file.  A file that the 24-bit rule describes (one with no
// signature of another format, or a "BM" bitmap of 24 bits per pixel,
// uncompressed, stored bottom-up) is read by the rule (RuleReader.h).  Every
// other file goes, when a PictureDecoder is given, to that decoder after
// checks that it holds all the data its pixels are made of
// (DecodedReader.h); without a decoder it is refused.
//
// A load is all or nothing: unless the result says None, the store is left
// exactly as it was.

#include <cstdint>
#include <string>

#include "frames/ByteSource.h"
#include "frames/FaultText.h"
#include "frames/FrameResult.h"
#include "frames/SampleStore.h"

namespace stereoaim {

class PictureDecoder;
struct LoadMemory;

// Reads one frame from `source` into `store`.  maxWidth and maxHeight are the
// largest accepted sizes, inclusive; they are capped at the store's shape.
// On success only the region x < width, y < height of the store is written.
// `decoder` may be null: files that the rule does not describe are refused.
// With a `picture`, a successful load also draws the frame there, in the
// same pass over the samples; a refusal leaves it alone.  The file's bytes
// and a decoder's pixels go into `memory`, kept by the caller from load to
// load, or without one into memory of this load's own; where the memory
// says so, the samples are left for its StorePending() (LoadMemory.h).
FrameResult ReadFrame(ByteSource &source, SampleStore &store, std::int32_t maxWidth,
                      std::int32_t maxHeight, PictureDecoder *decoder = nullptr,
                      FramePixels *picture = nullptr, LoadMemory *memory = nullptr);

// The same for the file at `path`, opened and closed within the call.
FrameResult ReadFrameFile(const std::string &path, SampleStore &store, std::int32_t maxWidth,
                          std::int32_t maxHeight, PictureDecoder *decoder = nullptr,
                          FramePixels *picture = nullptr, LoadMemory *memory = nullptr);

} // namespace stereoaim
