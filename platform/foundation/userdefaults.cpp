/*
 * Stores settings as a property list file per domain that several processes may share. Reads go
 * through a cached dictionary that is parsed again when the file's stamp changes, and fall back to
 * registered values kept in memory. Changes pass through one routine that takes the mutex and then
 * a file lock, reads the file afresh, edits a copy and writes the whole file. After a write the
 * stamp is reset, so the next read comes from disk.
 */
#include "userdefaults.h"

#include "atomicfile.h"
#include "bundle.h"
#include "folders.h"
#include "logging.h"
#include "plistio.h"
#include "standardpaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An exclusive flock on the side file "<path>.lock", held while it lives. The lock is on a file
// of its own because the defaults file itself is replaced by rename on every write.
class FileLock final
{
public:
    explicit FileLock(const QString &path)
    {
        const QByteArray native = QFile::encodeName(path + QLatin1String(".lock"));
        // O_CLOEXEC keeps the descriptor out of programs started meanwhile; one that inherited it
        // would go on holding the lock.
        m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666 & ~atomicfile::processUmask());
        if (m_fd < 0) {
            // Saved at once, because the logging below may change errno.
            m_error = errno;
            qCWarning(lcFoundation) << "cannot open the lock file" << native << strerror(m_error);
            return;
        }
        int r;
        // A signal can interrupt the wait for another holder, which is no failure, so the call is
        // repeated.
        do {
            r = ::flock(m_fd, LOCK_EX);
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            qCWarning(lcFoundation) << "cannot lock" << native << strerror(errno);
            ::close(m_fd);
            // Marks the lock as not held and keeps the destructor from closing the descriptor
            // twice.
            m_fd = -1;
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing the last descriptor releases the lock
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool isLocked() const { return m_fd >= 0; }
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

// Keeps an unreadable file beside itself before it is replaced, so what it held can still be
// looked at or recovered.
Result<void> keepUnreadable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcFoundation) << "cannot read" << path << "to keep it:" << file.errorString();
        return Failure(QStringLiteral("Cannot keep a copy of the unreadable settings file “%1”: %2.")
                           .arg(path, file.errorString()));
    }
    const QString kept = path + QLatin1String(".unreadable");
    if (Result<void> written = atomicfile::write(kept, file.readAll()); !written)
        return written;
    qCWarning(lcFoundation) << "the unreadable defaults file" << path << "was kept as" << kept;
    return {};
}

} // namespace

UserDefaults &UserDefaults::standard()
{
    // Built on the first call and shared from then on. Without a bundle identifier the application
    // name becomes the domain, so it has to be set before that call.
    static UserDefaults defaults([] {
        QString domain = Bundle::main().identifier();
        if (domain.isEmpty())
            domain = QCoreApplication::applicationName();
        return domain;
    }());
    return defaults;
}

UserDefaults::UserDefaults(QString domain) : m_domain(std::move(domain))
{}

QString UserDefaults::filePath() const
{
    return standardpaths::preferencesFile(m_domain);
}

// The caller must hold m_mutex, since this fills the cache members even though it is const. The
// dictionary is returned by value, so callers can edit theirs without touching the cache.
PlistDict UserDefaults::readStoredLocked() const
{
    const QByteArray path = QFile::encodeName(filePath());
    struct stat st
    {
    };
    // No file is a normal state: nothing is stored, and there is nothing unreadable to keep.
    if (::stat(path.constData(), &st) != 0) {
        m_cache = PlistDict();
        m_stamp = Stamp();
        m_cacheUnreadable = false;
        return m_cache;
    }
    // Inode, modification time in nanoseconds and size together identify one version of the file.
    // A time of 2 s and 5 ns becomes 2000000005.
    const Stamp now{quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    qint64(st.st_size)};
    if (now == m_stamp)
        return m_cache;
    // Read after the stat on purpose. If the file is replaced in between, the recorded stamp
    // belongs to the older file, so the next call sees a difference and reads again.
    auto stored = plist::readDictionaryFile(filePath());
    if (!stored)
        qCWarning(lcFoundation) << "unreadable defaults file" << filePath();
    m_cache = stored.value_or(PlistDict());
    // Reads treat an unreadable file as empty; the flag tells changeStored() to keep a copy before
    // replacing it.
    m_cacheUnreadable = !stored;
    // Recorded for an unreadable file too, so it is not parsed and warned about again on each
    // read.
    m_stamp = now;
    return m_cache;
}

void UserDefaults::registerDefaults(const PlistDict &defaults)
{
    std::lock_guard lock(m_mutex);
    for (const auto &[k, v] : defaults)
        m_registered.insert(k, v);
}

PlistValue UserDefaults::object(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const PlistDict stored = readStoredLocked();
    // Asks for the key and not for a usable value, so a stored value of an unexpected type still
    // hides the registered one.
    if (stored.contains(key))
        return stored.value(key);
    return m_registered.value(key);
}

bool UserDefaults::hasStoredValue(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return readStoredLocked().contains(key);
}

QString UserDefaults::string(const QString &key) const
{
    return object(key).toString();
}

qint64 UserDefaults::integer(const QString &key) const
{
    const PlistValue v = object(key);
    // Containers, data and missing keys give 0; only numbers, booleans and text are converted.
    return (v.isNumber() || v.isBool() || v.isString()) ? v.toInteger() : 0;
}

double UserDefaults::real(const QString &key) const
{
    const PlistValue v = object(key);
    return (v.isNumber() || v.isBool() || v.isString()) ? v.toDouble() : 0.0;
}

bool UserDefaults::boolean(const QString &key) const
{
    return object(key).toBool(false);
}

PlistDict UserDefaults::dictionary(const QString &key) const
{
    return object(key).toDict();
}

PlistArray UserDefaults::array(const QString &key) const
{
    return object(key).toArray();
}

// change edits a copy of the stored dictionary and returns whether it altered anything; on false
// nothing is written and the call succeeds. It runs with m_mutex and the file lock held, so it
// should be brief and work only on the dictionary it is given.
Result<void> UserDefaults::changeStored(const std::function<bool(PlistDict &)> &change)
{
    std::lock_guard lock(m_mutex);
    const QString path = filePath();
    // The lock file lies in the same folder, so the folder has to exist before the lock is opened.
    if (Result<void> folder = folders::makePath(QFileInfo(path).absolutePath()); !folder)
        return folder;
    const FileLock fileLock(path);
    if (!fileLock.isLocked())
        return Failure(QStringLiteral("Cannot lock the settings file “%1”: %2.")
                           .arg(path, systemReason(fileLock.error())));
    // Another process may have written since the cache was filled: read afresh under the lock.
    m_stamp = Stamp();
    PlistDict stored = readStoredLocked();
    if (!change(stored))
        return {};
    if (m_cacheUnreadable) {
        // If the copy cannot be made, the change is given up, because writing would destroy the
        // only remaining content.
        if (Result<void> kept = keepUnreadable(path); !kept)
            return kept;
    }
    Result<void> written = plist::writeFile(path, PlistValue(stored), plist::Format::Xml);
    // Reset after success and failure alike: the cache still holds the state before the change,
    // and only the file can tell what is stored now.
    m_stamp = Stamp();
    return written;
}

void UserDefaults::removeInterruptedWrites()
{
    std::lock_guard lock(m_mutex);
    const QString path = filePath();
    // Without the folder there are no leftovers, and opening the lock would only log a warning.
    if (!QFileInfo::exists(QFileInfo(path).absolutePath()))
        return;
    // Writers hold this lock while their temporary file exists, so whatever is found under it was
    // left by an interrupted write.
    const FileLock fileLock(path);
    if (fileLock.isLocked())
        atomicfile::removeLeftoverTemporariesOf(path);
}

Result<void> UserDefaults::setObject(const QString &key, const PlistValue &value)
{
    if (value.isNull())
        return remove(key);
    {
        // Asked of the file as it stands first, without its lock or a fresh parse: start-up re-stores
        // its values every time, and nearly always finds them stored.
        std::lock_guard lock(m_mutex);
        // The stamp check in readStoredLocked() still notices a file changed by another writer.
        // The enclosing block releases m_mutex before changeStored() locks it again.
        if (const PlistDict stored = readStoredLocked(); stored.contains(key) && stored.value(key) == value)
            return {};
    }
    // Compared once more inside, because another process may have changed the key since the
    // unlocked look.
    return changeStored([&](PlistDict &stored) {
        // Storing what is already stored writes nothing.
        if (stored.contains(key) && stored.value(key) == value)
            return false;
        stored.insert(key, value);
        return true;
    });
}

Result<void> UserDefaults::remove(const QString &key)
{
    // Removing a key that is not stored reports no change, so the file is left alone.
    return changeStored([&](PlistDict &stored) { return stored.remove(key); });
}

Result<void> UserDefaults::setObjects(const PlistDict &values)
{
    return changeStored([&](PlistDict &stored) {
        bool changed = false;
        for (const auto &[key, value] : values) {
            if (value.isNull()) {
                // remove() comes first in the expression so that it runs even when an earlier key
                // already set changed.
                changed = stored.remove(key) || changed;
            } else if (!stored.contains(key) || !(stored.value(key) == value)) {
                stored.insert(key, value);
                changed = true;
            }
        }
        // One write covers all the keys, so other readers see either none of the changes or all of
        // them.
        return changed;
    });
}

PlistDict UserDefaults::storedValues() const
{
    std::lock_guard lock(m_mutex);
    // Forces a fresh parse, so the full listing does not rest on the stamp comparison.
    m_stamp = Stamp();
    return readStoredLocked();
}
