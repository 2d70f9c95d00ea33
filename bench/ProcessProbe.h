#pragma once

// What the benchmarks ask the system about processes, all of it in
// ProcessProbe.cpp: /proc, getrusage and fork on Linux, the process's
// memory counters and CreateProcess on Windows.

#include <string>

namespace stereoaim::bench {

// Memory of this process that is resident now, in kB (Linux: VmRSS;
// Windows: the working set).
long ResidentKilobytes();

// The most memory this process has had resident, in kB (VmHWM; the peak
// working set).
long PeakResidentKilobytes();

// Pages this process has met for the first time and the system made real
// without reading anything (Linux: minor faults; Windows counts every page
// fault, and those are nearly all of that kind).
long SoftPageFaults();

// This same program run again with one argument, waited for.
struct ChildRun {
    bool exitedWithZero = false;
    std::string output; // all it wrote to its standard output
};
ChildRun RunThisProgram(const char *argument);

} // namespace stereoaim::bench
