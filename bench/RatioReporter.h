#pragma once

// A console reporter that keeps each benchmark's time, so that a run can
// print how its benchmarks compare.  With --benchmark_repetitions a
// benchmark that computes a "min" statistic (FastestRepetition) is
// represented by its fastest repetition, one that does not by its median;
// without repetitions, by its one run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const std::string &name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                fastest_[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                times_[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Real time per iteration, 0 for a benchmark that did not run.
    double Time(const std::string &name) const
    {
        if (const auto fastest = fastest_.find(name); fastest != fastest_.end())
            return fastest->second;
        if (const auto median = medians_.find(name); median != medians_.end())
            return median->second;
        const auto time = times_.find(name);
        return time != times_.end() ? time->second : 0.0;
    }

    // Prints Time(a) / Time(b) beside what it means.
    void Ratio(const char *what, const std::string &a, const std::string &b, const char *goal) const
    {
        if (Time(a) > 0 && Time(b) > 0)
            std::printf("%-48s %.2f  (%s)\n", what, Time(a) / Time(b), goal);
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> medians_;
    std::map<std::string, double> fastest_;
};

// The "min" statistic of repeated runs.  On a machine that other work
// shares, a repetition is slower only by what else ran meanwhile, so the
// fastest one is the closest to the code's own cost.
inline double FastestRepetition(const std::vector<double> &times)
{
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}
