#include "Differences.h"

#include <cstddef>
#include <limits>

namespace stereoaim {

namespace {

// True when the 0-based index lies inside the shared frame size and inside
// the fixed store.  The frame size never exceeds the store after a real
// load; the second test keeps any other size from reading past it.
bool Inside(std::int64_t column, std::int64_t row, std::int32_t frameWidth,
            std::int32_t frameHeight) noexcept
{
    return column >= 0 && column < frameWidth && column < SampleStore::Width && row >= 0 &&
           row < frameHeight && row < SampleStore::Height;
}

// Indexes in 64 bits, so that an aim coordinate near the int32 limits can be
// turned into an index and offset by the neighbourhood without overflowing.
std::int32_t Difference(const SampleStore &left, const SampleStore &right,
                        std::int32_t frameWidth, std::int32_t frameHeight,
                        std::int64_t leftColumn, std::int64_t leftRow,
                        std::int64_t rightColumn, std::int64_t rightRow) noexcept
{
    if (!Inside(leftColumn, leftRow, frameWidth, frameHeight) ||
        !Inside(rightColumn, rightRow, frameWidth, frameHeight))
        return OutsideDifference;

    // Loaded samples lie in -1..255, where 32 bits would do; the sum is
    // formed in 64 bits so that arbitrary stored values cannot overflow,
    // and saturates at the int32 maximum.
    const auto lc = static_cast<std::int32_t>(leftColumn);
    const auto lr = static_cast<std::int32_t>(leftRow);
    const auto rc = static_cast<std::int32_t>(rightColumn);
    const auto rr = static_cast<std::int32_t>(rightRow);
    std::int64_t sum = 0;
    for (std::int32_t c = 0; c < SampleStore::Channels; ++c) {
        const std::int64_t delta =
            static_cast<std::int64_t>(left.At(lc, lr, c)) - right.At(rc, rr, c);
        sum += delta < 0 ? -delta : delta;
    }
    constexpr std::int64_t Max = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(sum > Max ? Max : sum);
}

} // namespace

std::int32_t PixelDifference(const SampleStore &left, const SampleStore &right,
                             std::int32_t frameWidth, std::int32_t frameHeight,
                             std::int32_t leftColumn, std::int32_t leftRow,
                             std::int32_t rightColumn, std::int32_t rightRow) noexcept
{
    return Difference(left, right, frameWidth, frameHeight, leftColumn, leftRow,
                      rightColumn, rightRow);
}

DifferenceGrid ComputeDifferences(const SampleStore &left, const SampleStore &right,
                                  std::int32_t frameWidth, std::int32_t frameHeight,
                                  std::int32_t leftX, std::int32_t leftY,
                                  std::int32_t rightX, std::int32_t rightY) noexcept
{
    // Pixel coordinates count from 1, store indexes from 0.
    const std::int64_t leftColumn = static_cast<std::int64_t>(leftX) - 1;
    const std::int64_t leftRow = static_cast<std::int64_t>(leftY) - 1;
    const std::int64_t rightColumn = static_cast<std::int64_t>(rightX) - 1;
    const std::int64_t rightRow = static_cast<std::int64_t>(rightY) - 1;

    DifferenceGrid grid{};
    // The top grid row lies NeighbourhoodRadius rows above the right aim,
    // since rows count upward.
    for (std::int32_t gridRow = 0; gridRow < NeighbourhoodSide; ++gridRow) {
        const std::int64_t rowOffset = NeighbourhoodRadius - gridRow;
        for (std::int32_t gridColumn = 0; gridColumn < NeighbourhoodSide; ++gridColumn) {
            const std::int64_t columnOffset = gridColumn - NeighbourhoodRadius;
            grid[gridRow][gridColumn] =
                Difference(left, right, frameWidth, frameHeight, leftColumn, leftRow,
                           rightColumn + columnOffset, rightRow + rowOffset);
        }
    }
    return grid;
}

std::string FormatDifferences(const DifferenceGrid &grid)
{
    std::string text;
    // Enough for the usual table, where every cell has at most three digits.
    constexpr std::size_t UsualLength = 210;
    text.reserve(UsualLength);
    for (const auto &row : grid) {
        for (const std::int32_t value : row) {
            text += std::to_string(value);
            text += '\t';
        }
        text += "\r\n";
    }
    return text;
}

} // namespace stereoaim
