#pragma once

#include "foundation/memoryreuse.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <functional>

// The main of the porting benchmarks: the user's folders point below a temporary folder, so a
// benchmark never writes into the real home. `prepare` runs before the first benchmark (so set-up
// is not timed); a reporter, when given, prints the runs, and `finally` runs after them (its ratios).
struct PortingBenchmarkHooks
{
    std::function<void()> prepare;
    benchmark::BenchmarkReporter *reporter = nullptr;
    std::function<void()> finally;
};

inline int runPortingBenchmarks(int argc, char **argv, QTemporaryDir &root,
                                const PortingBenchmarkHooks &hooks = {})
{
    foundation::retainFreedMemory(); // as the application does
    setenv("HOME", QFile::encodeName(root.path()).constData(), 1);
    setenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/data").constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/config").constData(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (hooks.prepare)
        hooks.prepare();
    benchmark::RunSpecifiedBenchmarks(hooks.reporter);
    if (hooks.finally)
        hooks.finally();
    benchmark::Shutdown();
    return 0;
}
