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
        for (const Run &run : runs) {
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            m_cpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // A run's real time by its full name; with --benchmark_repetitions the median. 0 when absent.
    double time(const std::string &name) const { return find(m_times, name); }
    // The same for the CPU time of the benchmark's thread: on a machine loaded by other work the
    // real time of a single-threaded draw is mostly waiting for a core.
    double cpuTime(const std::string &name) const { return find(m_cpuTimes, name); }

private:
    static double find(const std::map<std::string, double> &times, const std::string &name)
    {
        for (const std::string &key : {name + "_median", name})
            if (auto it = times.find(key); it != times.end())
                return it->second;
        return 0;
    }

    std::map<std::string, double> m_times;
    std::map<std::string, double> m_cpuTimes;
};
