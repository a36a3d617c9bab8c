// Installing what the application carries: the in-host bundle, the loader (hosts from 12.0.1) and
// the helper application, and removing copies of the bundle the current host would not load.
#include "common/exchangepaths.h"
#include "common/hostversion.h"
#include "common/versioncompare.h"
#include "corelogging.h"
#include "foundation/atomicfile.h"
#include "foundation/bundle.h"
#include "foundation/filecopy.h"
#include "foundation/result.h"
#include "foundation/standardpaths.h"
#include "instance/singleinstance.h"
#include "system/systemversion.h"
#include "utility.h"
#include "workspace/runningapps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kHelperIdentifier[] = "veltrosa.helper.Tintora-Helper";
constexpr char kHelperAppName[] = "Tintora Helper.app";
constexpr char kBundleName[] = "TintoraHelper.bundle";
constexpr char kLoaderName[] = "libbrevamod.so";

// -1: not set in code; then $TINTORA_INSTALL_PAUSE_MS, else 2 s.
std::atomic<int> g_pauseMilliseconds{-1};
std::atomic<int> g_helperQuitMilliseconds{2000};

QString join(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

bool existsOrIsLink(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool removeItem(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// Installed files are written by their owner only: what the host loads must not be changeable by
// others.
bool setInstalledMode(const QByteArray &path, mode_t mode)
{
    return ::chmod(path.constData(), (mode & 07777) & ~mode_t(022)) == 0;
}

bool copyTreeInto(const QString &from, const QString &to);

bool copyEntry(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    struct stat st
    {
    };
    if (::lstat(source.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        const QString target = QFile::symLinkTarget(from);
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(source.constData(), buffer, sizeof buffer - 1);
        if (n < 0 || target.isEmpty())
            return false;
        buffer[n] = '\0';
        return ::symlink(buffer, QFile::encodeName(to).constData()) == 0;
    }
    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(QFile::encodeName(to).constData(), 0700) != 0)
            return false;
        const bool ok = copyTreeInto(from, to);
        return setInstalledMode(QFile::encodeName(to), st.st_mode) && ok;
    }
    if (!S_ISREG(st.st_mode))
        return false;
    return filecopy::copyIntoUnpublishedFolder(from, to) &&
           setInstalledMode(QFile::encodeName(to), st.st_mode);
}

bool copyTreeInto(const QString &from, const QString &to)
{
    const QStringList names = QDir(from).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (!copyEntry(join(from, name), join(to, name))) {
            qCWarning(lcCore) << "cannot copy" << join(from, name);
            return false;
        }
    }
    return true;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A whole copy of a shipped item in a hidden folder beside its target, not yet in place.
struct Staged
{
    QString folder; // the staging folder, removed when the copy is put in place or given up
    QString item;   // the copy: the folder itself for a bundle, a file inside it otherwise
};

void discard(const Staged &staged)
{
    // After an exchange the old copy lies at the staged name; it goes with the staging folder.
    if (staged.item != staged.folder && existsOrIsLink(staged.item))
        removeItem(staged.item);
    removeItem(staged.folder);
}

// Copies a bundle folder or a file into a staging folder beside the target, which must exist.
Result<Staged> stageCopy(const QString &from, const QString &to)
{
    const QFileInfo source(from);
    if (!source.exists())
        return Failure(QStringLiteral("nothing is shipped at %1").arg(from));
    QByteArray staging = atomicfile::temporaryTemplate(to);
    if (!::mkdtemp(staging.data()))
        return Failure(QStringLiteral("cannot make a staging folder beside %1: %2").arg(to, systemError()));
    Staged staged{QFile::decodeName(staging), QFile::decodeName(staging)};
    bool copied = false;
    if (source.isDir()) {
        struct stat st
        {
        };
        copied = copyTreeInto(from, staged.folder) && ::stat(QFile::encodeName(from).constData(), &st) == 0 &&
                 setInstalledMode(staging, st.st_mode);
    } else {
        staged.item = join(staged.folder, source.fileName());
        copied = copyEntry(from, staged.item);
    }
    if (!copied) {
        const QString reason = QStringLiteral("cannot copy %1 beside %2: %3").arg(from, to, systemError());
        discard(staged);
        return Failure(reason);
    }
    return staged;
}

// Renames a staged copy into place, exchanging it with an existing target, so the target is never
// seen half-copied; the staging folder goes either way.
Result<void> putInPlace(const Staged &staged, const QString &to)
{
    const QByteArray item = QFile::encodeName(staged.item);
    const QByteArray target = QFile::encodeName(to);
    const unsigned int how = existsOrIsLink(to) ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    const bool renamed = ::renameat2(AT_FDCWD, item.constData(), AT_FDCWD, target.constData(), how) == 0;
    const QString reason =
        renamed ? QString() : QStringLiteral("cannot put %1 in place: %2").arg(to, systemError());
    discard(staged);
    if (!renamed)
        return Failure(reason);
    return ResultOk;
}

// Stages and puts in place: a failed copy leaves what was there whole.
Result<void> installCopy(const QString &from, const QString &to)
{
    const Result<Staged> staged = stageCopy(from, to);
    if (!staged)
        return Failure(staged.error());
    return putInPlace(*staged, to);
}

// Logs a failed install of one item; the next start tries again.
void logged(const Result<void> &result, const char *what)
{
    if (!result)
        qCWarning(lcCore).noquote() << what << "could not be installed:" << result.error();
}

// Removes a folder's entry and, for a folder, everything below it, relative to open folders and
// without following a symbolic link anywhere: a link is removed, never what it points at.
bool removeTreeAt(int parent, const char *name)
{
    struct stat st
    {
    };
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name, 0) == 0;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        ok = removeTreeAt(::dirfd(dir), e->d_name) && ok;
    }
    ::closedir(dir);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && ok;
}

// A staging sibling of target: the temporary template's name with its six random characters.
bool isStagingNameOf(const QString &name, const QString &target)
{
    const QByteArray templ = atomicfile::temporaryTemplate(target);
    const QString prefix = QFileInfo(QFile::decodeName(templ)).fileName().chopped(6);
    if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
        return false;
    for (const QChar c : QStringView(name).mid(prefix.size())) {
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

// An install that was killed leaves its staging folder beside the target (holding a partial copy, or
// the old copy after the exchange); the next start removes those of this target, and nothing else.
void removeLeftoverStaging(const QString &target)
{
    const QString folder = QFileInfo(target).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Listed through the descriptor itself: every start lists three such folders.
    const auto entries =
        filecopy::listFolder(fd, filecopy::ListOrder::AsStored, filecopy::ListPosition::Used);
    for (const filecopy::FolderEntry &e : entries.value_or(std::vector<filecopy::FolderEntry>())) {
        // Staging names are hidden ones: the rest are passed over without decoding.
        if (!e.name.startsWith('.') || !isStagingNameOf(QFile::decodeName(e.name), target))
            continue;
        if (!removeTreeAt(fd, e.name.constData()))
            qCWarning(lcCore) << "cannot remove the leftover" << join(folder, QFile::decodeName(e.name));
    }
    ::close(fd);
}

QString shortVersionOf(const QString &bundlePath)
{
    const std::optional<Bundle> bundle = Bundle::fromPath(bundlePath);
    return bundle ? bundle->shortVersion() : QString();
}

void pauseAfterInstall()
{
    int ms = g_pauseMilliseconds.load();
    if (ms < 0) {
        bool ok = false;
        ms = qEnvironmentVariableIntValue("TINTORA_INSTALL_PAUSE_MS", &ok);
        if (!ok || ms < 0)
            ms = 2000;
    }
    if (ms > 0)
        QThread::msleep(ms);
}

// Folders Tintora made for the loader and the bundle end 0755: the loader refuses a bundle below a
// folder others may write, and start-up may have made "Tintora" with the umask's mode.
void settleInstallFolderModes()
{
    const QString support = standardpaths::applicationSupport();
    const uid_t self = ::geteuid();
    for (const char *sub : {"Tintora", "Tintora/Helper", "Tintora/Helper/V1"}) {
        const QByteArray path = QFile::encodeName(join(support, QLatin1String(sub)));
        struct stat st
        {
        };
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != self)
            continue;
        if ((st.st_mode & 07777) != 0755 && ::chmod(path.constData(), 0755) != 0)
            qCWarning(lcCore) << "cannot set the mode of" << path << std::strerror(errno);
    }
}

// The applications folder need not exist yet (~/Applications on a fresh desktop): it is made first.
Result<Staged> stageHelperCopy(const QString &shipped, const QString &installed)
{
    const QString folder = QFileInfo(installed).absolutePath();
    if (!QDir().mkpath(folder))
        return Failure(
            QStringLiteral("cannot make the applications folder %1: %2").arg(folder, systemError()));
    return stageCopy(shipped, installed);
}

std::vector<workspace::RunningApplication> runningHelpers()
{
    return workspace::runningApplicationsWithBundleIdentifier(QLatin1String(kHelperIdentifier));
}

// The pid a lock file's first line names, or 0. Read directly rather than through QLockFile, whose
// reader buffers the whole file and asks for its host and application names besides.
pid_t lockHolder(const QString &lockPath)
{
    char text[32];
    if (filecopy::readStart(lockPath, text, sizeof text) <= 0)
        return 0;
    char *end = nullptr;
    errno = 0;
    const long pid = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\n' && pid > 0 && pid <= INT_MAX ? pid_t(pid) : 0;
}

// The pid in the helper's single-instance lock is asked first: on a warm start that one process
// answers, where a scan reads every process on the machine. The scan decides when it does not, so
// a pid that is not the helper's only costs the scan.
bool helperRunning()
{
    if (const QString runtime = standardpaths::runtime(); !runtime.isEmpty()) {
        const pid_t pid =
            lockHolder(SingleInstance::lockFilePath(runtime, QLatin1String(exchange::kHelperInstanceName)));
        if (pid > 0 && workspace::runningApplicationWithPid(pid, QLatin1String(kHelperIdentifier)))
            return true;
    }
    return !runningHelpers().empty();
}

} // namespace

void Utility::setInstallPausesForTesting(int pauseMilliseconds, int helperQuitMilliseconds)
{
    g_pauseMilliseconds = pauseMilliseconds;
    g_helperQuitMilliseconds = helperQuitMilliseconds;
}

namespace {

// The in-host copy of the bundle that a host release does not load.
QString unusedBundlePath(const QString &host, int code)
{
    return (code == hostversion::k11_1_0 || code == hostversion::k12_0_0)
               ? join(host, QStringLiteral("Contents/PlugIns/TintoraHelper.bundle"))
               : join(host, QStringLiteral("Contents/PlugIns/MIDI Device Plug-ins/TintoraHelper.bundle"));
}

QString oldComponentPath()
{
    return join(standardpaths::audioComponents(), QStringLiteral("TintoraHelper.component"));
}

// An installed item is replaced when it is missing or older than the one the application carries.
bool needsInstall(const QString &shipped, const QString &installed)
{
    return !existsOrIsLink(installed) ||
           CompareToVersion::isNewerThanVersion(shortVersionOf(shipped), shortVersionOf(installed));
}

bool helperChecked()
{
    return systeminfo::isAtLeast(QStringLiteral("10.15"));
}

QString installedHelperPath()
{
    return join(standardpaths::applications(), QLatin1String(kHelperAppName));
}

QString shippedHelperPath()
{
    return join(Bundle::main().resourcePath(), QLatin1String(kHelperAppName));
}

} // namespace

Utility::InstallTargets Utility::sweptInstallTargets()
{
    InstallTargets targets{getPluginHelperPath(), getMixerHelperDylibPath()};
    settleInstallFolderModes();
    removeLeftoverStaging(targets.bundle);
    if (targets.loader)
        removeLeftoverStaging(*targets.loader);
    return targets;
}

bool Utility::bundleAndLoaderInPlace()
{
    const int code = getLogicProversion();
    const auto [bundleTarget, loaderTarget] = sweptInstallTargets();
    return !existsOrIsLink(unusedBundlePath(logicProApplicationPath(), code)) &&
           !existsOrIsLink(oldComponentPath()) &&
           !needsInstall(join(Bundle::main().resourcePath(), QLatin1String(kBundleName)), bundleTarget) &&
           (!loaderTarget || existsOrIsLink(*loaderTarget));
}

bool Utility::helperInPlace()
{
    if (!helperChecked())
        return true;
    removeLeftoverStaging(installedHelperPath());
    return !needsInstall(shippedHelperPath(), installedHelperPath()) && helperRunning();
}

void Utility::verifyAudioPlugin()
{
    const QString host = logicProApplicationPath();
    const int code = getLogicProversion();

    // 1. The in-host copy this host release does not load.
    const QString unused = unusedBundlePath(host, code);
    if (existsOrIsLink(unused)) {
        removeItem(unused);
        if (existsOrIsLink(unused))
            showAlert(
                QStringLiteral("Permissions Issue"), QStringLiteral("Ok"), QString(),
                QStringLiteral("Attention! Unable to delete the old helper from Logic Pro/%1").arg(unused));
    }
    // 2. The old component install.
    const QString component = oldComponentPath();
    if (existsOrIsLink(component))
        removeItem(component);

    // 3. Targets and sources.
    const auto [bundleTarget, loaderTarget] = sweptInstallTargets();
    const Bundle &app = Bundle::main();
    const QString shippedBundle = join(app.resourcePath(), QLatin1String(kBundleName));
    const QString shippedLoader = join(app.privateFrameworksPath(), QLatin1String(kLoaderName));

    // 4, 5. The bundle, when missing or older than the shipped one.
    const bool replaced = needsInstall(shippedBundle, bundleTarget);
    if (replaced) {
        logged(installCopy(shippedBundle, bundleTarget), "the bundle");
        pauseAfterInstall();
    }

    // 6. The loader, when missing or when the bundle was replaced.
    if (loaderTarget && (!existsOrIsLink(*loaderTarget) || replaced))
        logged(installCopy(shippedLoader, *loaderTarget), "the loader");

    // 7.
    verifyHelperApp();
}

void Utility::verifyHelperApp()
{
    if (!helperChecked())
        return;
    const QString installed = installedHelperPath();
    const QString shipped = shippedHelperPath();
    removeLeftoverStaging(installed);

    if (needsInstall(shipped, installed)) {
        const QString text =
            getLogicProversion() >= hostversion::k12_0_1
                ? QStringLiteral(
                      "Logic %1 requires the Tintora Helper. This will install a status bar menu app.\n\n "
                      "To ensure mixer area colors work correctly, please launch Logic Pro from the Helper "
                      "in status bar menu.")
                      .arg(getLogicProVersionStr())
                : QStringLiteral("Install a status bar helper menu app.\n\n To access Region Grid lines");
        showAlert(QStringLiteral("Logic Pro requirements"), QStringLiteral("Install Helper"), QString(),
                  text);
        // A helper that runs goes only once its replacement is wholly copied, right before that is
        // renamed into place (after it the old one could no longer be told by its path): a copy
        // that fails leaves the user the helper they have.
        Result<void> done = ResultOk;
        if (const Result<Staged> staged = stageHelperCopy(shipped, installed); !staged) {
            done = Failure(staged.error());
        } else {
            for (const workspace::RunningApplication &helper : runningHelpers()) {
                if (!workspace::terminate(helper, g_helperQuitMilliseconds.load()) &&
                    !workspace::forceTerminate(helper, g_helperQuitMilliseconds.load()))
                    qCWarning(lcCore) << "the running helper" << helper.pid << "did not end";
            }
            done = putInPlace(*staged, installed);
        }
        if (!done) {
            qCWarning(lcCore).noquote() << "Copy failed:" << done.error();
            showAlert(
                QStringLiteral("Tintora Helper"), QStringLiteral("Ok"), QString(),
                QStringLiteral("Tintora Helper could not be installed: %1\n\nTintora tries again at its "
                               "next start.")
                    .arg(done.error()));
        }
    }

    if (!helperRunning() && !workspace::openApplication(installed))
        qCWarning(lcCore) << "the helper application could not be opened at" << installed;
}
