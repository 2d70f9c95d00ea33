#pragma once

// Number texts of the coordinate edits: decimal, no leading zeros, no
// grouping, a leading '-' when negative.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stereoaim {

std::string DecimalText(std::int32_t value);

// Accepts an optional '-' followed by one or more decimal digits and nothing
// else; empty when the text is not such a number or lies outside int32.
std::optional<std::int32_t> ParseDecimal(std::string_view text) noexcept;

} // namespace stereoaim
