// A warm start's host work: Utility's start-up checks (finding the saved host, its path tables and
// node colours) and then CreateBackup with a backup already complete, against the floor of that
// backup check: listing the host's image folders and testing each entry in the backup. The host is
// as the last start left it, long enough ago for that start's record of the backup check to vouch
// for its folders; BM_BackupCheckInFull shows the check of a start after something changed.
// Arg: 0 the stand-in host as installed; 1 its image folders filled with copies of its own images
// to about 5,000 entries, a real host's count. Prints the ratio at each size (target: within 2x);
// run with --benchmark_repetitions=5 for medians.
#include "bench/benchmain.h"
#include "bench/timesreporter.h"
#include "coreconstants.h"
#include "foundation/userdefaults.h"
#include "hostinstaller.h"
#include "utility.h"
#include "workspace/runningapps.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QTemporaryDir *g_root = nullptr;

constexpr int kLargeEntries = 5000;

struct Host
{
    QString applications;
    QString dataHome;          // each host its own backup, as on a machine that has one
    QStringList imageFolders;  // live, per backed-up place
    QStringList backupFolders; // the same places' backup image folders
    qint64 entries = 0;
};

// The places CreateBackup checks for this host: every valid one but the bundle's own.
QList<int> backedUpPlaces(Utility &u)
{
    QList<int> places;
    for (int i = 0; i < core::kFrameworkCount; ++i) {
        if (i != core::kPluginHelper && Utility::isFrameworkValidForLPVersion(i, u.getLogicProversion()))
            places.push_back(i);
    }
    return places;
}

qint64 countEntries(const QStringList &folders)
{
    qint64 n = 0;
    for (const QString &folder : folders)
        n += QDir(folder)
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                 .size();
    return n;
}

// Copies of each image folder's own images under new names, until the folders hold about 5,000.
void multiplyImages(const QStringList &imageFolders, qint64 present)
{
    QFileInfoList images;
    for (const QString &folder : imageFolders) {
        for (const QFileInfo &f : QDir(folder).entryInfoList({"*.png", "*.tif"}, QDir::Files))
            images.append(f);
    }
    if (images.isEmpty())
        return;
    const qint64 copies = (kLargeEntries - present + images.size() - 1) / images.size();
    for (const QFileInfo &f : images) {
        for (qint64 n = 1; n <= copies; ++n) {
            const QString to = f.absolutePath() + "/" + f.completeBaseName() + "-copy" + QString::number(n) +
                               "." + f.suffix();
            if (!QFile::copy(f.filePath(), to))
                std::fprintf(stderr, "cannot write %s\n", qPrintable(to));
        }
    }
}

// Starts as the application does on a warm start: the saved host found, the tables built.
bool warmStart()
{
    Utility &u = Utility::sharedInstance();
    u.resetForTesting();
    return u.initialize();
}

// As warmStart, timed: forgetting the last start's tables is the benchmark's own work, which a
// process starting afresh never does, so it is left out of the time.
bool timedWarmStart(benchmark::State &state)
{
    state.PauseTiming();
    Utility::sharedInstance().resetForTesting();
    state.ResumeTiming();
    return Utility::sharedInstance().initialize();
}

Host makeHost(bool large)
{
    Host host;
    host.applications = g_root->path() + (large ? "/large/Applications" : "/small/Applications");
    host.dataHome = g_root->path() + (large ? "/large/data" : "/small/data");
    qputenv("XDG_DATA_HOME", QFile::encodeName(host.dataHome));
    const auto installed = hostinstaller::install("12.0.1", host.applications);
    if (!installed) {
        std::fprintf(stderr, "cannot install the stand-in host: %s\n", qPrintable(installed.error));
        std::exit(1);
    }
    qputenv("TINTORA_APPLICATIONS_DIR", QFile::encodeName(host.applications));
    if (!UserDefaults::standard().remove(QStringLiteral("LogicProPath")))
        std::abort();
    Utility &u = Utility::sharedInstance();
    if (!warmStart() || u.logicProApplicationPath() != installed.bundlePath) {
        std::fprintf(stderr, "the start-up checks did not find the stand-in host\n");
        std::exit(1);
    }
    for (int i : backedUpPlaces(u)) {
        host.imageFolders.append(u.logicProFrameworkImagesPaths()[i]);
        host.backupFolders.append(u.backupImagesFolderPaths()[i]);
    }
    if (large) {
        QStringList distinct = host.imageFolders;
        distinct.removeDuplicates();
        multiplyImages(distinct, countEntries(distinct));
    }
    host.entries = countEntries(host.imageFolders);
    // The first start's backup, so that every measured start finds nothing missing.
    QDir(QFileInfo(u.backupResourceFolderPaths()[0]).absolutePath()).removeRecursively();
    if (!u.CreateBackup()) {
        std::fprintf(stderr, "the first backup failed\n");
        std::exit(1);
    }
    std::printf("%s host: %lld entries in %lld image folders\n", large ? "large" : "small",
                static_cast<long long>(host.entries), static_cast<long long>(host.imageFolders.size()));
    return host;
}

Host &host(int size)
{
    static std::map<int, Host> hosts;
    auto it = hosts.find(size);
    if (it == hosts.end())
        it = hosts.emplace(size, makeHost(size == 1)).first;
    return it->second;
}

// Points the process at a host's installation, as its own saved preference would.
void useHost(const Host &h)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(h.dataHome));
    qputenv("TINTORA_APPLICATIONS_DIR", QFile::encodeName(h.applications));
    if (!UserDefaults::standard().remove(QStringLiteral("LogicProPath")))
        std::abort();
    if (!warmStart())
        std::exit(1);
}

void BM_WarmStart(benchmark::State &state)
{
    const Host &h = host(int(state.range(0)));
    useHost(h);
    for (auto _ : state) {
        if (!timedWarmStart(state))
            state.SkipWithError("no host found");
        if (!Utility::sharedInstance().CreateBackup())
            state.SkipWithError("the backup check failed");
    }
    state.counters["entries"] = double(h.entries);
}
BENCHMARK(BM_WarmStart)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Its two parts alone, to show where a warm start's time goes.
void BM_StartUpChecks(benchmark::State &state)
{
    const Host &h = host(int(state.range(0)));
    useHost(h);
    for (auto _ : state) {
        if (!timedWarmStart(state))
            state.SkipWithError("no host found");
    }
}
BENCHMARK(BM_StartUpChecks)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The start-up checks one by one, on a host already found.
void BM_StartUpCheck(benchmark::State &state)
{
    const Host &h = host(int(state.range(0)));
    useHost(h);
    Utility &u = Utility::sharedInstance();
    for (auto _ : state) {
        switch (state.range(1)) {
        case 0:
            benchmark::DoNotOptimize(u.getLogicProPath());
            u.initializeFrameworkInfo();
            break;
        case 1:
            benchmark::DoNotOptimize(u.CheckPermission());
            break;
        case 2:
            u.verifyAudioPlugin();
            break;
        case 3:
            u.verifyHelperApp();
            break;
        default:
            u.initDefaultImageNodeColors();
            break;
        }
    }
    static const char *const kNames[] = {"host and tables", "write probes", "deliverables",
                                         "of which the helper", "node colours"};
    state.SetLabel(kNames[state.range(1)]);
}
BENCHMARK(BM_StartUpCheck)->ArgsProduct({{0}, {0, 1, 2, 3, 4}})->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BackupCheck(benchmark::State &state)
{
    const Host &h = host(int(state.range(0)));
    useHost(h);
    for (auto _ : state) {
        if (!Utility::sharedInstance().CreateBackup())
            state.SkipWithError("the backup check failed");
    }
}
BENCHMARK(BM_BackupCheck)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The check without a record to vouch for the folders, as after a Colorize: each folder listed and
// each entry looked up on both sides. Its own record is left out of the time.
void BM_BackupCheckInFull(benchmark::State &state)
{
    const Host &h = host(int(state.range(0)));
    useHost(h);
    Utility &u = Utility::sharedInstance();
    const QString record = u.backupCheckRecordPath();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(record);
        state.ResumeTiming();
        if (!u.CreateBackup())
            state.SkipWithError("the backup check failed");
    }
    // The starts measured after this one find the record again.
    (void)u.CreateBackup();
}
BENCHMARK(BM_BackupCheckInFull)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor: each live image folder listed once, each entry looked up in its backup folder.
void BM_ListAndTestFloor(benchmark::State &state)
{
    const Host &h = host(int(state.range(0)));
    for (auto _ : state) {
        qint64 found = 0;
        for (qsizetype i = 0; i < h.imageFolders.size(); ++i) {
            const int backup =
                ::open(QFile::encodeName(h.backupFolders[i]).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            DIR *dir = ::opendir(QFile::encodeName(h.imageFolders[i]).constData());
            if (backup < 0 || !dir) {
                state.SkipWithError("a folder is missing");
                break;
            }
            while (const dirent *e = ::readdir(dir)) {
                if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
                    continue;
                struct stat st
                {
                };
                found += ::fstatat(backup, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
            }
            ::closedir(dir);
            ::close(backup);
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["entries"] = double(h.entries);
}
BENCHMARK(BM_ListAndTestFloor)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void printRatios(const TimesReporter &reporter)
{
    for (const int size : {0, 1}) {
        const std::string arg = "/" + std::to_string(size) + "/real_time";
        const double start = reporter.time("BM_WarmStart" + arg),
                     floor = reporter.time("BM_ListAndTestFloor" + arg);
        if (start > 0 && floor > 0)
            std::printf("%s host: warm start's host work / list-and-test floor %.2fx (target: within 2x)\n",
                        size ? "large" : "small", start / floor);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    g_root = &root;
    if (!qEnvironmentVariableIsSet("TINTORA_BUNDLE_DIR"))
        qputenv("TINTORA_BUNDLE_DIR", TINTORA_BUILT_BUNDLE_DIR);
    if (!qEnvironmentVariableIsSet("TINTORA_STANDIN_HOST"))
        qputenv("TINTORA_STANDIN_HOST", TINTORA_BUILT_STANDIN_HOST);
    // The helper the start-up checks open stays up between starts, as it does for a user: it needs a
    // display and a runtime folder of its own for its single-instance lock. Without them every
    // start measured opened a helper that ended at once.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString runtime = root.path() + QStringLiteral("/runtime");
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return 1;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    TimesReporter reporter;
    const auto prepare = [] {
        host(0);
        host(1);
        // A check records what it found only for folders left alone for a while (5 s): a user's
        // warm start finds the host as a start long before left it.
        std::this_thread::sleep_for(std::chrono::seconds(6));
        for (const int size : {0, 1}) {
            useHost(host(size));
            if (!Utility::sharedInstance().CreateBackup() ||
                !QFileInfo::exists(Utility::sharedInstance().backupCheckRecordPath())) {
                std::fprintf(stderr, "the backup check left no record\n");
                std::exit(1);
            }
        }
    };
    const int status = runPortingBenchmarks(argc, argv, root, {prepare, &reporter, [&] {
                                                                   printRatios(reporter);
                                                               }});
    // The start-up checks opened the helper installed below the temporary folder; it goes with it.
    const QString prefix = QDir(root.path()).canonicalPath() + QLatin1Char('/');
    for (const workspace::RunningApplication &app : workspace::runningApplicationsWithBundleIdentifier(
             QStringLiteral("veltrosa.helper.Tintora-Helper"))) {
        if (app.executablePath.startsWith(prefix))
            workspace::forceTerminate(app, 5000);
    }
    return status;
}
