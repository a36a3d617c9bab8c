// The Default check's comparison of a full stand-in host with its manifest, against a floor timed
// alike in the same run: one-pass OpenSSL SHA-256 of the same files, each read whole. Prints the
// ratio (target: within 1.3x).
#include "bench/timesreporter.h"
#include "benchmain.h"
#include "hostinstaller.h"
#include "utility.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <openssl/sha.h>

namespace {

// Set by main before prepare, which fills the three values below once; both benchmarks then only
// read them, so they cover the same files.
QTemporaryDir *g_root = nullptr;
QHash<QString, QString> g_manifest; // every file of the host's backed-up places
QStringList g_paths;                // the same files' paths
qint64 g_bytes = 0;

// Gives the 32 raw bytes, or an empty array when the file cannot be opened. It serves both to
// build the manifest and as the timed floor.
QByteArray oneShotDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()), digest);
    return QByteArray(reinterpret_cast<const char *>(digest), SHA256_DIGEST_LENGTH);
}

void prepare()
{
    const auto installed = hostinstaller::install("12.0.1", g_root->path() + "/Applications");
    if (!installed) {
        std::fprintf(stderr, "cannot install the stand-in host: %s\n", qPrintable(installed.error));
        std::exit(1);
    }
    Utility &u = Utility::sharedInstance();
    u.resetForTesting();
    u.isSupportedLogicProVersion(installed.bundlePath);
    u.setLogicProApplicationPath(installed.bundlePath);
    u.initializeFrameworkInfo();
    const QStringList backups = u.backupResourceFolderPaths();
    const QStringList frameworks = u.logicProFrameworkPaths();
    // The two lists are matched by index, and places lacking a backup name or a framework path are
    // left out.
    for (qsizetype i = 0; i < std::min(backups.size(), frameworks.size()); ++i) {
        const QString name = QFileInfo(backups[i]).fileName();
        if (name.isEmpty() || frameworks[i].isEmpty())
            continue;
        // Hidden files are included and symbolic links are not, so a link's target is not hashed
        // through it.
        QDirIterator it(frameworks[i], QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The key is the backup folder's name and the path within the framework: folder "Foo"
            // and file "a/b.png" give "Foo/a/b.png". The value is 64 lower-case hex digits.
            g_manifest.insert(name + "/" + QDir(frameworks[i]).relativeFilePath(path),
                              QString::fromLatin1(oneShotDigest(path).toHex()));
            g_paths.push_back(path);
            g_bytes += QFileInfo(path).size();
        }
    }
    std::printf("%lld files, %lld bytes\n", qlonglong(g_paths.size()), qlonglong(g_bytes));
}

void BM_MismatchesAgainstManifest(benchmark::State &state)
{
    const Utility &u = Utility::sharedInstance();
    for (auto _ : state) {
        // The manifest was made from this very host, so any mismatch means the comparison went
        // wrong and its time is void.
        const QStringList mismatches = u.mismatchesAgainstManifest(g_manifest);
        if (!mismatches.isEmpty())
            state.SkipWithError("the host differs from its own manifest");
        benchmark::DoNotOptimize(mismatches);
    }
    state.SetBytesProcessed(state.iterations() * g_bytes);
}
BENCHMARK(BM_MismatchesAgainstManifest)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OpenSslOnePass(benchmark::State &state)
{
    for (auto _ : state) {
        // One file after another on the calling thread. as_const keeps the loop from detaching the
        // shared list.
        for (const QString &path : std::as_const(g_paths))
            benchmark::DoNotOptimize(oneShotDigest(path));
    }
    // The same byte total as the check above, so the two throughputs can be compared directly.
    state.SetBytesProcessed(state.iterations() * g_bytes);
}
BENCHMARK(BM_OpenSslOnePass)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // A value already in the environment wins. It is set before the run starts, because prepare
    // installs the host.
    if (!qEnvironmentVariableIsSet("TINTORA_STANDIN_HOST"))
        qputenv("TINTORA_STANDIN_HOST", TINTORA_BUILT_STANDIN_HOST);
    QTemporaryDir root;
    g_root = &root;
    TimesReporter reporter;
    return runPortingBenchmarks(
        argc, argv, root, {prepare, &reporter, [&] {
                               // Neither benchmark has an Arg, so the reported names carry only
                               // the real_time suffix.
                               const double check = reporter.time("BM_MismatchesAgainstManifest/real_time");
                               const double floor = reporter.time("BM_OpenSslOnePass/real_time");
                               if (floor > 0)
                                   std::printf("check / one-pass OpenSSL: %.2fx (target 1.3x)\n",
                                               check / floor);
                           }});
}
