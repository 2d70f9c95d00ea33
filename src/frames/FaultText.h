#pragma once

// The reasons for refusals, in Russian (UTF-8), for people: every text a
// refusal can show is here and nowhere else.

#include <string>

#include "frames/FrameResult.h"

namespace stereoaim {

// True for the refusals that the user is not told about (oversized frames).
bool IsSilent(FrameFault fault) noexcept;

// What a detail says, such as "номер цвета вне палитры"; empty for None.
const char *DetailText(FaultDetail detail) noexcept;

// A short reason such as "файл обрезан: данных меньше, чем обещает
// заголовок"; the caller puts the file's name before it.  Empty for None.
std::string FaultText(const FrameResult &result);

} // namespace stereoaim
