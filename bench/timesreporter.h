#pragma once

// The console reporter of our benchmarks, remembering each run's real time so that a benchmark
// can print the ratio its target is stated in once every run is done.

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

class TimesReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // A run's real time by its full name; with --benchmark_repetitions the median. 0 when absent.
    double time(const std::string &name) const
    {
        for (const std::string &key : {name + "_median", name})
            if (auto it = m_times.find(key); it != m_times.end())
                return it->second;
        return 0;
    }

private:
    std::map<std::string, double> m_times;
};
