#include "Decimal.h"

#include <limits>

namespace stereoaim {

std::string DecimalText(std::int32_t value)
{
    return std::to_string(value);
}

std::optional<std::int32_t> ParseDecimal(std::string_view text) noexcept
{
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;

    // The magnitude is gathered in 64 bits and refused as soon as it passes
    // 2^31, so any number of digits (leading zeros included) is safe.
    constexpr std::int64_t Limit =
        static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > Limit)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace stereoaim
