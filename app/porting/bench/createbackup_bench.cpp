// The first backup of a stand-in host, timed two ways against a floor timed alike:
// - in process: CreateBackup against a plain copy_file_range copy of the same framework folders;
// - whole processes: createbackup_driver (start-up and backup) against one `cp -a` of them.
// Arg: 0 the stand-in host as installed; 1 a large host, its image folders multiplied with enlarged
// copies of its own images to about 5,000 files and 300 MB. Prints the ratios at each size.
#include "bench/timesreporter.h"
#include "benchmain.h"
#include "coreconstants.h"
#include "hostinstaller.h"
#include "imagefile.h"
#include "utility.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Prepare makes a small and a large host once, and each benchmark then looks its host up by Arg.
// Every iteration clears the previous copy with the clock paused, then times one copy. The backup
// benchmarks go through the shared Utility, which must point at the right host first; the two
// floors need only the folder paths in Host. The environment declared here is handed to child
// processes, so they inherit the HOME and XDG folders that runPortingBenchmarks redirected.
extern char **environ;

namespace {

// Borrowed from main, which sets it before anything is prepared and keeps the folder until the
// benchmarks have finished.
QTemporaryDir *g_root = nullptr;

// Aims, not exact limits: the number of copies is rounded up, and the enlargement comes in whole
// steps.
constexpr int kLargeFiles = 5000;
constexpr qint64 kLargeBytes = 300LL * 1000 * 1000;

// One installed host and its size on disk. The totals must start at zero, because measure adds to
// them.
struct Host
{
    QString bundlePath;
    QStringList frameworks; // the folders a first backup copies whole
    qint64 files = 0;
    qint64 bytes = 0;
};

// Points the shared Utility at a host, as a fresh start would.
void useHost(const QString &bundlePath)
{
    Utility &u = Utility::sharedInstance();
    if (u.logicProApplicationPath() == bundlePath)
        return;
    // The reset comes before the new host is set. The calls after it keep the order of
    // createbackup_driver: version check, path, framework info.
    u.resetForTesting();
    u.isSupportedLogicProVersion(bundlePath);
    u.setLogicProApplicationPath(bundlePath);
    u.initializeFrameworkInfo();
}

// The places CreateBackup takes for this host: every valid one but the bundle's own.
QList<int> backedUpPlaces()
{
    // The results are indexes into Utility's parallel path lists, not paths. They depend on the
    // version of the current host, so useHost must have run.
    Utility &u = Utility::sharedInstance();
    QList<int> places;
    for (int i = 0; i < core::kFrameworkCount; ++i) {
        if (i != core::kPluginHelper && Utility::isFrameworkValidForLPVersion(i, u.getLogicProversion()))
            places.push_back(i);
    }
    return places;
}

// Adds to the totals without clearing them, so a second measurement of the same Host needs them
// zeroed first. Hidden and System are asked for because QDirIterator otherwise leaves such entries
// out of the count.
void measure(Host &host)
{
    for (const QString &folder : host.frameworks) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++host.files;
            host.bytes += it.fileInfo().size();
        }
    }
}

bool isImage(const QFileInfo &f)
{
    // The suffix comes without its dot and is compared with case, so "a.png" matches and "a.PNG"
    // does not.
    static const QStringList kinds{"png", "tif", "tiff"};
    return kinds.contains(f.suffix());
}

// Enlarges every frame by pixel repetition, so the copy is a real image of a real host's size.
QByteArray enlarged(const QByteArray &bytes, int scale)
{
    // Bytes that cannot be decoded, or an image that cannot be encoded again, come back unchanged,
    // so the caller still has something to write. Both sides are scaled: at scale 3 a 20x10 frame
    // becomes 60x30, nine times the pixels.
    std::optional<imagefile::File> file = imagefile::decode(bytes);
    if (!file)
        return bytes;
    for (imagefile::Frame &frame : file->frames)
        frame.image =
            frame.image.scaled(frame.image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return imagefile::encode(*file).value_or(bytes);
}

// Adds enlarged copies of each image folder's images until the frameworks hold about 5,000 files
// and 300 MB: the copies per image fix the count, the enlargement the size.
void multiplyImages(const QStringList &imageFolders, Host &host)
{
    struct Image
    {
        QFileInfo info;
        QByteArray bytes;
    };
    // All originals are read before the first copy is written, so copies are never picked up and
    // multiplied themselves.
    std::vector<Image> images;
    for (const QString &folder : imageFolders) {
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files)) {
            QFile file(f.filePath());
            if (isImage(f) && file.open(QIODevice::ReadOnly))
                images.push_back({f, file.readAll()});
        }
    }
    // Also keeps the division below from dividing by zero.
    if (images.empty())
        return;
    // Rounded up, so the count reaches the aim or passes it by less than one round of images. With
    // 900 files and 40 images: (4100 + 39) / 40 = 103 copies each, 4120 new files, 5020 in all. A
    // host that already has 5,000 files gets none.
    const qint64 copies = (kLargeFiles - host.files + qint64(images.size()) - 1) / qint64(images.size());
    // The enlargement whose total lands nearest the size.
    std::vector<QByteArray> scaled;
    qint64 nearest = -1;
    for (int scale = 2; scale <= 16; ++scale) {
        std::vector<QByteArray> candidate;
        // The originals stay in place, so their bytes count towards the total.
        qint64 total = host.bytes;
        for (const Image &image : images) {
            candidate.push_back(enlarged(image.bytes, scale));
            total += copies * candidate.back().size();
        }
        // A negative nearest means no scale has been tried, so the first is taken. After that the
        // smaller distance wins: 240 MB and then 390 MB are 60 and 90 away, so the earlier scale
        // stays. The search ends at the first total that reaches the aim.
        if (nearest < 0 || std::llabs(total - kLargeBytes) < std::llabs(nearest - kLargeBytes)) {
            scaled = std::move(candidate);
            nearest = total;
        }
        if (total >= kLargeBytes)
            break;
    }
    // scaled has one entry per image in the same order, so one index serves both.
    for (size_t i = 0; i < images.size(); ++i) {
        const QFileInfo &f = images[i].info;
        for (qint64 n = 1; n <= copies; ++n) {
            // The copy goes beside its original, inside the measured folder, and "a.b.png" becomes
            // "a.b-copy1.png". A failed write is only reported here; makeHost measures again
            // afterwards, so the totals describe what is really on disk.
            QFile out(f.absolutePath() + "/" + f.completeBaseName() + "-copy" + QString::number(n) + "." +
                      f.suffix());
            if (!out.open(QIODevice::WriteOnly) || out.write(scaled[i]) != scaled[i].size())
                std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
        }
    }
}

// The framework folder around a place's Resources folder (Versions/A/Resources).
QString frameworkOf(const QString &resources)
{
    // cleanPath works on the text alone: "X.framework/Versions/A/Resources" becomes "X.framework"
    // without resolving links.
    return QDir::cleanPath(resources + "/../../..");
}

Host makeHost(bool large)
{
    Host host;
    // Separate trees let both hosts exist side by side, so multiplying the large one's images
    // leaves the small one as installed.
    const QString apps = g_root->path() + (large ? "/large/Applications" : "/small/Applications");
    const auto installed = hostinstaller::install("12.0.1", apps);
    if (!installed) {
        std::fprintf(stderr, "cannot install the stand-in host: %s\n", qPrintable(installed.error));
        std::exit(1);
    }
    host.bundlePath = installed.bundlePath;
    // Must come before backedUpPlaces and the path lists, which answer for the host Utility points
    // at.
    useHost(host.bundlePath);
    Utility &u = Utility::sharedInstance();
    QStringList imageFolders;
    for (int i : backedUpPlaces()) {
        host.frameworks.push_back(u.logicProFrameworkPaths()[i]);
        imageFolders.push_back(u.logicProFrameworkImagesPaths()[i]);
    }
    // multiplyImages works out what to add from these totals, so they are needed before it runs.
    measure(host);
    if (large) {
        // A folder listed for two places would have its images read twice, and the second set of
        // copies would overwrite the first under the same names.
        imageFolders.removeDuplicates();
        multiplyImages(imageFolders, host);
        host.files = host.bytes = 0;
        measure(host);
    }
    // The same host measured one level further out. Equal totals show that the framework folders
    // hold no files beyond their resources, so cp -a and the backup handle the same data;
    // otherwise the comparison would be unfair and the run stops.
    Host whole{host.bundlePath, {}};
    for (const QString &folder : host.frameworks)
        whole.frameworks.push_back(frameworkOf(folder));
    measure(whole);
    if (whole.files != host.files || whole.bytes != host.bytes) {
        std::fprintf(stderr, "the framework folders hold more than their resources: cp -a would copy more\n");
        std::exit(1);
    }
    std::printf("%s host: %lld files, %.1f MB in %lld framework folders\n", large ? "large" : "small",
                static_cast<long long>(host.files), double(host.bytes) / 1e6,
                static_cast<long long>(host.frameworks.size()));
    return host;
}

// Each size is built on first request and kept, since a benchmark function may be entered several
// times. Map entries do not move when another is added, so the returned references stay valid.
Host &host(int size)
{
    static std::map<int, Host> hosts;
    auto it = hosts.find(size);
    if (it == hosts.end())
        it = hosts.emplace(size, makeHost(size == 1)).first;
    return it->second;
}

// Clears the backups of the host Utility points at, so useHost must come first. Without this,
// later iterations would not be timing a first backup.
void removeBackups()
{
    Utility &u = Utility::sharedInstance();
    for (int i : backedUpPlaces())
        QDir(u.backupResourceFolderPaths()[i]).removeRecursively();
}

// ---- the in-process floor: a plain copy of the same tree, each file by copy_file_range ----

bool copyFile(int fromDir, const char *name, int toDir, mode_t mode)
{
    // Names are resolved against open folder descriptors, so no full path is built for each file.
    const int in = ::openat(fromDir, name, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st
    {
    };
    // The target is created only once the source's size is known, and O_EXCL makes an existing
    // file a failure instead of overwriting it.
    const int out = ::fstat(in, &st) == 0
                        ? ::openat(toDir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777)
                        : -1;
    bool ok = out >= 0;
    // One call may copy less than asked, so the loop runs until nothing is left: 10 MB with 4 MB
    // copied leaves 6 MB for the next call. An interrupted call is repeated with left unchanged; a
    // return of 0 means the source ended early and counts as failure. An empty file skips the
    // loop.
    for (off_t left = st.st_size; ok && left > 0;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        ok = n > 0 || (n < 0 && errno == EINTR);
        left -= n > 0 ? n : 0;
    }
    // A write error may only appear on closing, so the result counts. The close stands before ok
    // so that it happens after a failure too.
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok;
}

bool copyTree(int fromDir, int toDir)
{
    // closedir closes the descriptor it was given, so it gets a duplicate; fromDir stays open for
    // the calls below and belongs to the caller.
    DIR *dir = ::fdopendir(::dup(fromDir));
    if (!dir)
        return false;
    bool ok = true;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st
        {
        };
        // Links are examined as links, so they are recreated and not followed.
        if (::fstatat(fromDir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(fromDir, e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const bool made = ::mkdirat(toDir, e->d_name, st.st_mode & 07777) == 0;
            const int subTo = made ? ::openat(toDir, e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            // The recursive call stands before ok, so an earlier failure does not stop the rest of
            // the tree from being copied.
            ok = sub >= 0 && subTo >= 0 && copyTree(sub, subTo) && ok;
            if (sub >= 0)
                ::close(sub);
            if (subTo >= 0)
                ::close(subTo);
        } else if (S_ISLNK(st.st_mode)) {
            // readlinkat adds no terminator. One byte is held back for it, and it is written
            // before symlinkat reads the string.
            char target[4096];
            const ssize_t n = ::readlinkat(fromDir, e->d_name, target, sizeof target - 1);
            ok = n >= 0 && (target[n] = 0, ::symlinkat(target, toDir, e->d_name) == 0) && ok;
        } else {
            ok = copyFile(fromDir, e->d_name, toDir, st.st_mode) && ok;
        }
    }
    ::closedir(dir);
    return ok;
}

// mkdir fails when the target exists or its parent does not, so callers must clear the old copy
// and create the folder above it.
bool copyFolder(const QString &from, const QString &to)
{
    const QByteArray src = QFile::encodeName(from), dst = QFile::encodeName(to);
    struct stat st
    {
    };
    if (::stat(src.constData(), &st) != 0 || ::mkdir(dst.constData(), st.st_mode & 07777) != 0)
        return false;
    const int in = ::open(src.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int out = ::open(dst.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = in >= 0 && out >= 0 && copyTree(in, out);
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}

// ---- whole processes, both started the same way ----

int runProcess(const std::vector<std::string> &args)
{
    // The pointers refer to the strings in args, which outlive the call; the list must end with a
    // null pointer.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The name is looked up in PATH when it has no slash, which is how plain "cp" is found.
    // Failure to start, or an end by signal, gives -1, so callers need only compare with 0.
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

void countBytes(benchmark::State &state, const Host &h)
{
    // Called after the loop, when the iteration count is final; the bytes are those of one host
    // times the iterations.
    state.counters["files"] = double(h.files);
    state.SetBytesProcessed(int64_t(state.iterations()) * h.bytes);
}

void BM_CreateBackup(benchmark::State &state)
{
    const Host &h = host(int(state.range(0)));
    useHost(h.bundlePath);
    Utility &u = Utility::sharedInstance();
    for (auto _ : state) {
        state.PauseTiming();
        removeBackups();
        state.ResumeTiming();
        if (!u.CreateBackup())
            state.SkipWithError("the backup failed");
    }
    countBytes(state, h);
}
BENCHMARK(BM_CreateBackup)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CopyFileRange(benchmark::State &state)
{
    const Host &h = host(int(state.range(0)));
    const QString target = g_root->path() + "/floor-copy";
    for (auto _ : state) {
        state.PauseTiming();
        // copyFolder creates only the last level, so the emptied target is made again here.
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        state.ResumeTiming();
        // Each place's folder is named Resources: the copies are told apart by index.
        for (qsizetype i = 0; i < h.frameworks.size(); ++i) {
            if (!copyFolder(h.frameworks[i], target + "/" + QString::number(i)))
                state.SkipWithError("the copy failed");
        }
    }
    countBytes(state, h);
}
BENCHMARK(BM_CopyFileRange)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BackupProcess(benchmark::State &state)
{
    const Host &h = host(int(state.range(0)));
    useHost(h.bundlePath); // for the backup folders to clear
    // The driver is expected in the same folder as this benchmark's executable.
    const std::vector<std::string> args{
        local(QCoreApplication::applicationDirPath() + "/createbackup_driver"), local(h.bundlePath)};
    for (auto _ : state) {
        state.PauseTiming();
        removeBackups();
        state.ResumeTiming();
        if (runProcess(args) != 0)
            state.SkipWithError("the backup process failed");
    }
    countBytes(state, h);
}
BENCHMARK(BM_BackupProcess)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CpArchiveProcess(benchmark::State &state)
{
    const Host &h = host(int(state.range(0)));
    const QString target = g_root->path() + "/cp-copy";
    // One process for every place: each place's folder (all named Resources) is copied with the
    // framework folder around it, which holds nothing else (checked when the host is made).
    std::vector<std::string> args{"cp", "-a"};
    for (const QString &folder : h.frameworks)
        args.push_back(local(frameworkOf(folder)));
    // The target goes last and already exists as a folder, so cp places each framework inside it
    // under its own name.
    args.push_back(local(target));
    for (auto _ : state) {
        state.PauseTiming();
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        state.ResumeTiming();
        if (runProcess(args) != 0)
            state.SkipWithError("cp -a failed");
    }
    countBytes(state, h);
}
BENCHMARK(BM_CpArchiveProcess)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void printRatios(const TimesReporter &reporter)
{
    const auto time = [&](const char *name, int size) {
        // Rebuilds the name the run is reported under, such as "BM_CreateBackup/1/real_time". A
        // change to Arg or UseRealTime above changes that name and must be matched here.
        return reporter.time(std::string(name) + "/" + std::to_string(size) + "/real_time");
    };
    for (const int size : {0, 1}) {
        const char *name = size ? "large" : "small";
        const double backup = time("BM_CreateBackup", size), floor = time("BM_CopyFileRange", size);
        // Both times must be above zero, which also rules out dividing by zero.
        if (backup > 0 && floor > 0)
            std::printf(
                "%s host, in process: CreateBackup / copy_file_range copy %.2fx (target: within 1.2x)\n",
                name, backup / floor);
        const double driver = time("BM_BackupProcess", size), cp = time("BM_CpArchiveProcess", size);
        if (driver > 0 && cp > 0)
            // Start-up and cp -a's extra metadata work weigh in here, not the backup: no target.
            std::printf("%s host, whole processes: backup driver / cp -a %.2fx (for information)\n", name,
                        driver / cp);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    g_root = &root;
    TimesReporter reporter;
    // Runs after the user's folders have been redirected and before the first timing, so building
    // the hosts is in no result.
    const auto prepare = [] {
        host(0);
        host(1);
    };
    return runPortingBenchmarks(argc, argv, root, {prepare, &reporter, [&] {
                                                       printRatios(reporter);
                                                   }});
}
