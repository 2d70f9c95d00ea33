#pragma once

// What the notes beside the sample stereo pair (disparity.txt) state, read
// from their text, so that tests check the files against what a reader of
// the notes is told.

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

namespace stereoaim::testing {

struct SamplePairNotes {
    int backgroundDisparity = 0;
    int shapeDisparity = 0;
    // The shape in the left frame, inclusive, X from the left and Y from the
    // bottom, both from 1.
    int shapeLeft = 0, shapeRight = 0, shapeBottom = 0, shapeTop = 0;

    bool InShape(int X, int Y) const
    {
        return X >= shapeLeft && X <= shapeRight && Y >= shapeBottom && Y <= shapeTop;
    }
};

// Empty when a statement is missing from the notes.
inline std::optional<SamplePairNotes> ReadSamplePairNotes(const std::string &path)
{
    std::ifstream in(path);
    SamplePairNotes notes;
    int found = 0;
    for (std::string line; std::getline(in, line);) {
        const char *text = line.c_str();
        found |= std::sscanf(text, "background disparity: %d", &notes.backgroundDisparity) == 1
                     ? 1 : 0;
        found |= std::sscanf(text, "shape disparity: %d", &notes.shapeDisparity) == 1 ? 2 : 0;
        found |= std::sscanf(text, "shape in the left frame: X %d to %d, Y %d to %d",
                             &notes.shapeLeft, &notes.shapeRight, &notes.shapeBottom,
                             &notes.shapeTop) == 4
                     ? 4 : 0;
    }
    if (found != 7)
        return std::nullopt;
    return notes;
}

} // namespace stereoaim::testing
