// The running-host scan against the least any scan must do: walking /proc and reading each
// process's exe link. Both run in the same process, so their ratio is what to compare.
#include "workspace/runningapps.h"

#include <benchmark/benchmark.h>
#include <cctype>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace {

void BM_RunningHostScan(benchmark::State &state)
{
    for (auto _ : state) {
        auto hosts = workspace::runningApplicationsWithBundleIdentifier(QStringLiteral("com.apple.logic10"));
        benchmark::DoNotOptimize(hosts);
    }
}
BENCHMARK(BM_RunningHostScan)->Unit(benchmark::kMicrosecond);

void BM_BareProcExeWalk(benchmark::State &state)
{
    char target[4096];
    for (auto _ : state) {
        int links = 0;
        DIR *proc = opendir("/proc");
        while (dirent *entry = readdir(proc)) {
            if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
                continue;
            const std::string link = std::string("/proc/") + entry->d_name + "/exe";
            if (readlink(link.c_str(), target, sizeof target) > 0)
                ++links;
        }
        closedir(proc);
        benchmark::DoNotOptimize(links);
    }
}
BENCHMARK(BM_BareProcExeWalk)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
