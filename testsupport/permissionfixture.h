#pragma once

#include "foundation/bundle.h"
#include "testsupport/hostfixture.h"
#include "utility.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace permissiontest {

// A folder every user can reach (the test's own temporary folder is private to its user), so a
// child dropped to "nobody" finds the host inside it.
class SharedFolder
{
public:
    SharedFolder() : m_dir(QStringLiteral("/tmp/tintora-perm-XXXXXX"))
    {
        ::chmod(QFile::encodeName(m_dir.path()), 0755);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Copies these entries of the application's bundle (paths inside it) into `folder`, keeping their
// modes, for a child run as "nobody": the built bundle lies in the build folder, which only its
// owner may be able to enter (a clone in root's home, which is 0700). Answers the copy's bundle
// path, for TINTORA_BUNDLE_DIR in the child; empty when something could not be copied.
inline QString copyOfTheBundle(const QString &folder, const QStringList &entries)
{
    const QString from = Bundle::main().bundlePath();
    const QString to = folder + QStringLiteral("/Tintora.app");
    for (const QString &entry : entries) {
        const QFileInfo source(from + QLatin1Char('/') + entry);
        const QString target = to + QLatin1Char('/') + entry;
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return {};
        const bool copied = source.isDir() ? testsupport::copyFolder(source.filePath(), target)
                                           : QFile::copy(source.filePath(), target);
        if (!copied)
            return {};
    }
    return to;
}

inline const passwd *nobody()
{
    return ::getpwnam("nobody");
}

// Whether refused writes can be shown: as root, by dropping a child to "nobody".
inline bool canDropToNobody()
{
    return ::geteuid() == 0 && nobody();
}

// Runs `body` in a child process as "nobody" and answers its exit status (-1 when it did not end
// normally). The child never returns into the test. Whatever it reads must lie where "nobody" can
// enter: a SharedFolder, with copyOfTheBundle for the built bundle.
inline int runAsNobody(const std::function<int()> &body)
{
    std::fflush(nullptr);
    const passwd *user = nobody();
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(99);
        const int status = body();
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Gives a folder and everything below it to a user, with a mode.
inline void giveTo(const QString &path, uid_t uid, gid_t gid, mode_t mode)
{
    ::lchown(QFile::encodeName(path).constData(), uid, gid);
    ::chmod(QFile::encodeName(path).constData(), mode);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        ::lchown(QFile::encodeName(entry).constData(), uid, gid);
        if (!QFileInfo(entry).isSymLink())
            ::chmod(QFile::encodeName(entry).constData(), QFileInfo(entry).isDir() ? mode : (mode & 0666));
    }
}

struct Owner
{
    uid_t uid;
    mode_t mode;
};

inline Owner ownerOf(const QString &path)
{
    struct stat st
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return {st.st_uid, mode_t(st.st_mode & 07777)};
}

// Records the host at `version` in `parent` and builds its tables, as start-up does.
inline QString startWithHost(const QString &parent, const QString &version)
{
    Utility &u = Utility::sharedInstance();
    u.resetForTesting();
    const QString host = testsupport::makeHostBundle(parent, version);
    QDir().mkpath(host + "/Contents/PlugIns");
    u.isSupportedLogicProVersion(host);
    u.setLogicProApplicationPath(host);
    u.initializeFrameworkInfo();
    return host;
}

inline void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

} // namespace permissiontest
