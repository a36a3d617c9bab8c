// The first backup of a full stand-in host against `cp -a` of the same framework folders.
#include "benchmain.h"
#include "hostinstaller.h"
#include "utility.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QTemporaryDir *g_root = nullptr;

Utility &hostUtility()
{
    static Utility &u = [] () -> Utility & {
        const QString apps = g_root->path() + "/Applications";
        const auto host = hostinstaller::install("12.0.1", apps);
        Utility &utility = Utility::sharedInstance();
        utility.isSupportedLogicProVersion(host.bundlePath);
        utility.setLogicProApplicationPath(host.bundlePath);
        utility.initializeFrameworkInfo();
        return utility;
    }();
    return u;
}

const int kPlaces[] = {0, 1, 3, 4};

void BM_CreateBackup(benchmark::State &state)
{
    Utility &u = hostUtility();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i : kPlaces)
            QDir(u.backupResourceFolderPaths()[i]).removeRecursively();
        state.ResumeTiming();
        benchmark::DoNotOptimize(u.CreateBackup());
    }
}
BENCHMARK(BM_CreateBackup)->Unit(benchmark::kMillisecond);

void BM_CpArchive(benchmark::State &state)
{
    Utility &u = hostUtility();
    const QString target = g_root->path() + "/cp-copy";
    for (auto _ : state) {
        state.PauseTiming();
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        state.ResumeTiming();
        for (int i : kPlaces) {
            QProcess::execute("cp", {"-a", u.logicProFrameworkPaths()[i], target + "/" + QString::number(i)});
        }
    }
}
BENCHMARK(BM_CpArchive)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    g_root = &root;
    return runPortingBenchmarks(argc, argv, root);
}
