#pragma once

// The 7 x 7 table of colour differences between the left aim pixel and the
// neighbourhood of the right aim pixel.

#include <array>
#include <cstdint>
#include <string>

#include "frames/SampleStore.h"

namespace stereoaim {

constexpr std::int32_t NeighbourhoodRadius = 3;
constexpr std::int32_t NeighbourhoodSide = 2 * NeighbourhoodRadius + 1;
// A cell whose left or right pixel lies outside the frame size; above the
// largest real difference 3 x 255.
constexpr std::int32_t OutsideDifference = 768;

// grid[row][column]: row 0 is Y offset +3 (top), row 6 offset -3;
// column 0 is X offset -3 (left), column 6 offset +3.
using DifferenceGrid =
    std::array<std::array<std::int32_t, NeighbourhoodSide>, NeighbourhoodSide>;

// Columns and rows are 0-based store indexes (rows from the bottom).
std::int32_t PixelDifference(const SampleStore &left, const SampleStore &right,
                             std::int32_t frameWidth, std::int32_t frameHeight,
                             std::int32_t leftColumn, std::int32_t leftRow,
                             std::int32_t rightColumn, std::int32_t rightRow) noexcept;

// Aims are 1-based pixel coordinates (X from the left, Y from the bottom).
DifferenceGrid ComputeDifferences(const SampleStore &left, const SampleStore &right,
                                  std::int32_t frameWidth, std::int32_t frameHeight,
                                  std::int32_t leftX, std::int32_t leftY,
                                  std::int32_t rightX, std::int32_t rightY) noexcept;

// Seven lines of seven numbers, each number followed by a tab, each line
// ended by CR LF.
std::string FormatDifferences(const DifferenceGrid &grid);

} // namespace stereoaim
