#pragma once

namespace stereoaim::bench {

// How many times the process has called the global operator new so far,
// Qt's allocations included.
long AllocationCount();

} // namespace stereoaim::bench
