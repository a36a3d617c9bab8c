// Checking that the application can write into the host, repairing ownership and modes, and the
// system privacy permissions the permission window asks about.
#include "common/hostparts.h"
#include "corelogging.h"
#include "editorbridge.h"
#include "foundation/bundle.h"
#include "foundation/filecopy.h"
#include "foundation/plistio.h"
#include "foundation/termination.h"
#include "modal/modalui.h"
#include "privacy/privacydatabase.h"
#include "shell/shellrunner.h"
#include "system/accessibility.h"
#include "system/systemversion.h"
#include "utility.h"
#include "workspace/urlopener.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr char kProbeName[] = "veltrosadummy.plist";

// $1 is the owner, the folders follow. Constant: no path or name ever becomes part of the code.
// A listed folder that is a symbolic link is skipped, tested right before acting on it, since
// chmod -R follows a link given as its argument; links met inside a folder are left alone by both
// commands.
constexpr char kRepairScript[] = "owner=\"$1\"; shift; status=0\n"
                                 "for folder in \"$@\"; do\n"
                                 "  if [ -L \"$folder\" ]; then\n"
                                 "    printf 'skipped symbolic link: %s\\n' \"$folder\" >&2; continue\n"
                                 "  fi\n"
                                 "  chown -R -- \"$owner\" \"$folder\" || status=1\n"
                                 "  chmod -R 0775 -- \"$folder\" || status=1\n"
                                 "done\n"
                                 "exit $status\n";

constexpr char kAppManagementPane[] =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AppBundles";
constexpr char kFullDiskAccessPane[] =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
constexpr char kAccessibilityPane[] =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

QString plugInsFolder(const QString &host)
{
    return host + QStringLiteral("/Contents/PlugIns");
}

// True when the file is absent or writable. One question answers both nearly always; only a
// refusal that may concern the path rather than the file asks again whether it exists.
bool isAbsentOrWritable(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::access(native.constData(), W_OK) == 0 || errno == ENOENT || errno == ENOTDIR)
        return true;
    return !QFileInfo::exists(path);
}

// Writes bytes whole to an open file and closes it; true when all went.
bool writeAndClose(int fd, const QByteArray &bytes)
{
    const bool written = !bytes.isEmpty() && filecopy::writeAll(fd, bytes);
    return ::close(fd) == 0 && written;
}

// Removes a leftover probe, writes a fresh one and removes it again; true when it could be written.
bool probe(const QString &folder)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(kProbeName);
    // Removed at once, so written without the atomic write's flush to disk, which made every
    // start wait on the disk once per place.
    static const QByteArray bytes =
        plist::serialize(PlistValue(PlistDict{{QStringLiteral("test"), PlistValue(QStringLiteral("Hi"))}}));
    const QByteArray native = QFile::encodeName(path);
    // A leftover probe goes first. The fresh one is a file without a name in the folder where the
    // file system allows it: the same permission decides, and the folder is left as it was, so its
    // times still tell the backup check that nothing changed in it since its last look.
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        QFile::remove(path);
    int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0)
        return writeAndClose(fd, bytes);
    if (errno != EOPNOTSUPP && errno != EISDIR)
        return false;
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    fd = ::open(native.constData(), kFlags, 0666);
    if (fd < 0)
        return false;
    const bool written = writeAndClose(fd, bytes);
    ::unlink(native.constData());
    return written;
}

// The user the application runs for. Under pkexec USER names root, so the name comes from the
// process's own user id.
QString applicationUserName()
{
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(::getuid());
}

} // namespace

bool Utility::CheckPermission()
{
    const std::shared_ptr<const Tables> t = tables();
    const int code = getLogicProversion();
    bool ok = true;
    for (const hostparts::Part &part : hostparts::kParts) {
        const int index = part.index;
        if (index == hostparts::kPluginHelper || !isFrameworkValidForLPVersion(index, code))
            continue;
        if (index >= t->logicProFrameworkPaths.size() || index >= t->logicFrameworkAssetPlistPaths.size()) {
            ok = false;
            break;
        }
        const QString assetList = t->logicFrameworkAssetPlistPaths[index];
        const bool assetListWritable = isAbsentOrWritable(assetList);
        // The probe is always tried, so a leftover one is always removed.
        const bool probeWritten = probe(t->logicProFrameworkPaths[index]);
        if (!assetListWritable || !probeWritten) {
            qCWarning(lcCore) << "cannot write into" << t->logicProFrameworkPaths[index];
            ok = false;
            break;
        }
    }
    // The plug-in folder is probed even when a framework failed.
    if (code >= hostversion::kOldestSupportedCode && !probe(plugInsFolder(logicProApplicationPath()))) {
        qCWarning(lcCore) << "cannot write into the host's plug-in folder";
        ok = false;
    }
    return ok;
}

QStringList Utility::getLogicResourceFolder()
{
    const std::shared_ptr<const Tables> t = tables();
    const int code = getLogicProversion();
    QStringList folders{plugInsFolder(logicProApplicationPath())};
    for (const hostparts::Part &part : hostparts::kParts) {
        const int index = part.index;
        if (index == hostparts::kPluginHelper || !isFrameworkValidForLPVersion(index, code) ||
            index >= t->logicProFrameworkPaths.size())
            continue;
        folders.append(t->logicProFrameworkPaths[index]);
    }
    return folders;
}

std::optional<Utility::ShellCommand> Utility::getCommnadForFixPermission()
{
    const QStringList folders = getLogicResourceFolder();
    if (folders.isEmpty())
        return std::nullopt;
    return ShellCommand{QString::fromLatin1(kRepairScript), QStringList{applicationUserName()} + folders};
}

bool Utility::runShellCommandToFixPermission()
{
    const std::optional<ShellCommand> command = getCommnadForFixPermission();
    if (!command)
        return false;
    return shell::run(command->script, command->arguments).ok;
}

bool Utility::FixPermission()
{
    const std::optional<ShellCommand> command = getCommnadForFixPermission();
    if (!command)
        return false;
    QString errorDescription;
    int errorCode = 0;
    const bool ok = runShellScript(command->script, command->arguments, nullptr, &errorDescription,
                                   &errorCode, true, false);
    if (errorCode == shell::kUserCanceled)
        application::terminate(0);
    if (!ok)
        qCWarning(lcCore).noquote() << "Error in changing permissions :" << errorDescription;
    return ok;
}

bool Utility::CheckAndFixPermission()
{
    return CheckPermission() || repairPermission();
}

bool Utility::repairPermission()
{
    (void)runShellCommandToFixPermission(); // the check decides
    if (CheckPermission())
        return true;
    if (systeminfo::isAtLeast(QStringLiteral("13"))) {
        // The permission window works on its own; start-up goes on meanwhile.
        if (EditorBridge *bridge = EditorBridge::shared())
            bridge->showPermissionIssueAlert();
        else
            qCWarning(lcCore) << "no write permission in the host and no permission window to show";
        return true;
    }
    const int answer = showAlert(
        QStringLiteral("Permissions Issue"), QStringLiteral("Authorize"), QStringLiteral("Cancel"),
        QStringLiteral("Attention! It seems you don't have write permission.\r\nPlease authorize Tintora."));
    if (answer == modal::kFirstButton && FixPermission())
        return true;
    application::terminate(0);
}

bool Utility::runShellScript(const QString &script, const QStringList &arguments, QString *output,
                             QString *errorDescription, int *errorCode, bool asAdmin, bool openTerminal)
{
    const shell::Result result =
        shell::run(script, arguments, {.asAdmin = asAdmin, .inTerminal = openTerminal});
    if (output)
        *output = result.output;
    if (!result.ok) {
        if (errorDescription)
            *errorDescription = result.errorDescription;
        if (errorCode)
            *errorCode = result.errorCode;
    }
    return result.ok;
}

bool Utility::resetAllSystemPermission()
{
    return privacy::resetAll(Bundle::main().identifier());
}

bool Utility::isFullDiskAccessEnabled()
{
    // The files this application reads: the host's folder and the resource folders it writes to.
    return privacy::hasFullDiskAccess(QStringList{logicProApplicationPath()} + getLogicResourceFolder());
}

bool Utility::isAppManagementEnabled()
{
    if (!isFullDiskAccessEnabled())
        return false;
    return privacy::hasAppManagement(Bundle::main().identifier());
}

bool Utility::isAccessibiltyEnabled()
{
    return systeminfo::isAccessibilityTrusted();
}

void Utility::ShowAppManagementSystemPref()
{
    workspace::openURL(QLatin1String(kAppManagementPane));
}

void Utility::ShowFullDiskAccessSystemPref()
{
    workspace::openURL(QLatin1String(kFullDiskAccessPane));
}

void Utility::ShowAccessibilitySystemPref()
{
    workspace::openURL(QLatin1String(kAccessibilityPane));
}
