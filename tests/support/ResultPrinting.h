#pragma once

// How test failures show a refusal's fault and detail: by name and by the
// text people see, not as the bytes of an enum.

#include <ostream>

#include "frames/FaultText.h"
#include "frames/FrameResult.h"

namespace stereoaim {

inline void PrintTo(FrameFault fault, std::ostream *os)
{
    FrameResult result;
    result.fault = fault;
    *os << "fault " << static_cast<int>(fault) << " (" << FaultText(result) << ")";
}

inline void PrintTo(FaultDetail detail, std::ostream *os)
{
    *os << "detail " << static_cast<int>(detail) << " (" << DetailText(detail) << ")";
}

} // namespace stereoaim
