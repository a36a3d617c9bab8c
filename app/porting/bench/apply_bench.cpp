// The whole apply of a theme that changes every colour, on a stand-in 12.0.1 host, against the
// floor of reading and rewriting unchanged (atomically, as the apply writes) every file the apply
// writes, in the same run. Arg of the apply: 1 its image step on one thread, 0 on the shared pool.
// Prints the ratio to the floor (target: within 2x) and the image step's speed-up over one thread.
#include "bench/timesreporter.h"
#include "benchmain.h"
#include "colorizethemehelper.h"
#include "common/hexstring.h"
#include "coreconstants.h"
#include "hostfiles.h"
#include "hostinstaller.h"
#include "imagefile.h"
#include "nstreenodeutility.h"
#include "plugingroup.h"
#include "testsupport/turnedtheme.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <sys/stat.h>

namespace {

QTemporaryDir *g_root = nullptr;
QStringList g_written; // every file one apply writes

QStringList writtenFolders()
{
    Utility &u = Utility::sharedInstance();
    return {u.logicProApplicationPath(),
            QFileInfo(u.logicFrameworkAssetPlistPaths().value(core::kPluginHelper)).absolutePath(),
            QFileInfo(ColorizeThemeHelper::hostPreferencesFile()).absolutePath()};
}

std::map<QString, qint64> modificationTimes()
{
    std::map<QString, qint64> times;
    for (const QString &folder : writtenFolders()) {
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st
            {
            };
            if (::stat(QFile::encodeName(path).constData(), &st) == 0)
                times[path] = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        }
    }
    return times;
}

void prepare()
{
    const auto host = hostinstaller::install("12.0.1", g_root->path() + "/Applications");
    if (!host)
        std::abort();
    Utility &u = Utility::sharedInstance();
    u.isSupportedLogicProVersion(host.bundlePath);
    u.setLogicProApplicationPath(host.bundlePath);
    u.initializeFrameworkInfo();
    u.initDefaultImageNodeColors();
    if (!u.CreateBackup())
        std::abort();
    NSTreeNodeUtility::sharedInstance().setDictFromBackup(u.GetBackupAssetDictionary().value_or(PlistDict()));
    if (!turnedtheme::write("Bench.qorvt"))
        std::abort();
    // The files one apply writes: those whose modification time it changes.
    const auto before = modificationTimes();
    if (!ColorizeThemeHelper::sharedInstance().ApplyTheme("Bench.qorvt", {}))
        std::abort();
    for (const auto &[path, time] : modificationTimes()) {
        if (!before.count(path) || before.at(path) != time)
            g_written << path;
    }
    std::printf("one apply writes %lld files\n", static_cast<long long>(g_written.size()));
}

void BM_ApplyTheme(benchmark::State &state)
{
    ColorizeThemeHelper::setSerialImageStepForTesting(state.range(0) == 1);
    for (auto _ : state) {
        if (!ColorizeThemeHelper::sharedInstance().ApplyTheme("Bench.qorvt", {}))
            state.SkipWithError("the apply failed");
    }
    ColorizeThemeHelper::setSerialImageStepForTesting(false);
    state.counters["files"] = double(g_written.size());
}
BENCHMARK(BM_ApplyTheme)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RewriteWrittenFilesUnchanged(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &path : g_written) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly) || !hostfiles::writeAtomically(path, f.readAll()))
                state.SkipWithError("cannot rewrite a file");
        }
    }
    state.counters["files"] = double(g_written.size());
}
BENCHMARK(BM_RewriteWrittenFilesUnchanged)->UseRealTime()->Unit(benchmark::kMillisecond);

void printRatios(const TimesReporter &reporter)
{
    const double pooled = reporter.time("BM_ApplyTheme/0/real_time");
    const double serial = reporter.time("BM_ApplyTheme/1/real_time");
    const double floor = reporter.time("BM_RewriteWrittenFilesUnchanged/real_time");
    if (pooled > 0 && floor > 0)
        std::printf("apply / rewrite of its files unchanged: %.2fx (target: within 2x)\n", pooled / floor);
    if (pooled > 0 && serial > 0)
        std::printf("apply with the image step on the pool over one thread: %.2fx faster\n", serial / pooled);
}

} // namespace

int main(int argc, char **argv)
{
    imagefile::retainFreedMemory(); // before any thread, as the application does
    QTemporaryDir root;
    g_root = &root;
    TimesReporter reporter;
    return runPortingBenchmarks(argc, argv, root, {prepare, &reporter, [&] {
                                                       printRatios(reporter);
                                                   }});
}
