// The whole apply of a theme that changes every colour, on a stand-in 12.0.1 host, against the
// floor of rewriting every file the apply writes the way the apply writes it, in the same run:
// each image decoded and encoded again (the least a recolouring does) in a task of its own on the
// shared pool while the calling thread rewrites the lists and catalogues one after another, as an
// apply over a host already themed does, every file written atomically with its flush. Arg of the
// apply: 1 its image step on one thread, 0 on the shared pool. Prints the file system it ran on,
// the ratio to the floor (target: within 2x) and the image step's speed-up over one thread. The
// CPU column is the whole process's, every pool thread's included: on a loaded machine the real
// time follows it more than the apply's own path.
//
// The files live on the disk of the temporary folder; "--on=memory" puts them on /dev/shm, where
// the flushes cost nothing and the floor is the decoding and encoding alone.
#include "bench/timesreporter.h"
#include "benchmain.h"
#include "colorizethemehelper.h"
#include "common/hexstring.h"
#include "coreconstants.h"
#include "foundation/dispatch.h"
#include "hostfiles.h"
#include "hostinstaller.h"
#include "imagefile.h"
#include "nstreenodeutility.h"
#include "plugingroup.h"
#include "referenceimages.h"
#include "testsupport/turnedtheme.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <linux/magic.h>
#include <map>
#include <sys/stat.h>
#include <sys/vfs.h>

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

// One apply, which must succeed; no editor window, so it has completed on return.
bool applyOnce()
{
    bool applied = false;
    ColorizeThemeHelper::sharedInstance().ApplyTheme(
        "Bench.qorvt", [&](const ApplyOutcome &outcome) { applied = outcome.result.hasValue(); });
    return applied;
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
    // The first apply after start, with nothing kept from an earlier one: it must not be slower
    // for what later applies keep.
    QElapsedTimer first;
    first.start();
    if (!applyOnce())
        std::abort();
    std::printf("first apply after start: %.2f ms\n", double(first.nsecsElapsed()) / 1e6);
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
        if (!applyOnce())
            state.SkipWithError("the apply failed");
    }
    ColorizeThemeHelper::setSerialImageStepForTesting(false);
    state.counters["files"] = double(g_written.size());
}
BENCHMARK(BM_ApplyTheme)
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

bool isImage(const QString &path)
{
    return path.endsWith(QLatin1String(".png")) || path.endsWith(QLatin1String(".tif")) ||
           path.endsWith(QLatin1String(".tiff"));
}

bool rewrite(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && hostfiles::writeAtomically(path, f.readAll());
}

bool reencode(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const std::optional<imagefile::File> image = imagefile::decode(f.readAll());
    const std::optional<QByteArray> bytes = image ? imagefile::encode(*image) : std::nullopt;
    return bytes && hostfiles::writeAtomically(path, *bytes);
}

void BM_RewriteWrittenFilesAsTheApply(benchmark::State &state)
{
    for (auto _ : state) {
        std::atomic<bool> failed{false};
        dispatch::Group group;
        for (const QString &path : g_written) {
            if (isImage(path))
                group.async([&failed, &path] {
                    if (!reencode(path))
                        failed = true;
                });
        }
        for (const QString &path : g_written) {
            if (!isImage(path) && !rewrite(path))
                failed = true;
        }
        group.wait();
        if (failed)
            state.SkipWithError("cannot rewrite a file");
    }
    state.counters["files"] = double(g_written.size());
}
BENCHMARK(BM_RewriteWrittenFilesAsTheApply)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void printRatios(const TimesReporter &reporter)
{
    const double pooled = reporter.time("BM_ApplyTheme/0/process_time/real_time");
    const double serial = reporter.time("BM_ApplyTheme/1/process_time/real_time");
    const double floor = reporter.time("BM_RewriteWrittenFilesAsTheApply/process_time/real_time");
    if (pooled > 0 && floor > 0)
        std::printf("apply / rewrite of its files as the apply writes them: %.2fx (target: within 2x)\n",
                    pooled / floor);
    if (pooled > 0 && serial > 0)
        std::printf("apply with the image step on the pool over one thread: %.2fx faster\n", serial / pooled);
    std::printf("reference images kept decoded between applies: %.1f MiB\n",
                double(ReferenceImages::shared().keptBytes()) / double(1 << 20));
}

const char *fileSystemName(const QString &path)
{
    struct statfs fs
    {
    };
    if (::statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return "unknown";
    switch (fs.f_type) {
    case TMPFS_MAGIC:
        return "tmpfs (memory)";
    case EXT4_SUPER_MAGIC:
        return "ext4 (disk)";
    case BTRFS_SUPER_MAGIC:
        return "btrfs (disk)";
    case XFS_SUPER_MAGIC:
        return "xfs (disk)";
    default:
        return "other";
    }
}

// "--on=memory" taken out of the arguments: whether the files go to /dev/shm.
bool takeMemoryOption(int &argc, char **argv)
{
    bool memory = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--on=memory") == 0)
            memory = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return memory;
}

} // namespace

int main(int argc, char **argv)
{
    imagefile::retainFreedMemory(); // before any thread, as the application does
    const bool memory = takeMemoryOption(argc, argv);
    QTemporaryDir root((memory ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
                       QStringLiteral("/apply_bench-XXXXXX"));
    if (!root.isValid()) {
        std::fprintf(stderr, "cannot make the bench's folder: %s\n", qPrintable(root.errorString()));
        return 1;
    }
    std::printf("files on %s: %s\n", fileSystemName(root.path()), qPrintable(root.path()));
    g_root = &root;
    TimesReporter reporter;
    return runPortingBenchmarks(argc, argv, root, {prepare, &reporter, [&] {
                                                       printRatios(reporter);
                                                   }});
}
