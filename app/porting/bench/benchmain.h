#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

// The main of the porting benchmarks: the user's folders point below a temporary folder, so a
// benchmark never writes into the real home.
inline int runPortingBenchmarks(int argc, char **argv, QTemporaryDir &root)
{
    setenv("HOME", QFile::encodeName(root.path()).constData(), 1);
    setenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/data").constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/config").constData(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
