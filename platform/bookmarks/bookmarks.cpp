/*
 * Turns an existing path into a small binary property list and back, and counts security-scoped
 * accesses. Creation records the path with the device and inode found by stat; resolution runs
 * stat on the recorded path and compares both numbers. The access counts are separate from the
 * bookmark data: they live in one process-wide table guarded by a mutex.
 */
#include "bookmarks.h"

#include "foundation/plistio.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <mutex>
#include <sys/stat.h>

namespace bookmarks {

namespace {

const QString kFormatKey = QStringLiteral("TintoraBookmark");
const QString kPathKey = QStringLiteral("path");
const QString kDeviceKey = QStringLiteral("device");
const QString kInodeKey = QStringLiteral("inode");
const QString kScopeKey = QStringLiteral("securityScope");

std::mutex g_accessMutex;
QHash<QString, int> g_access;

template<typename T> std::optional<T> failed(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> create(const QString &path, unsigned options, QString *error)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(absolute).constData(), &st) != 0)
        return failed<QByteArray>(error, QStringLiteral("nothing exists at %1").arg(absolute));
    // Device and inode are cast to qint64 here and again in resolve, so that both sides of the
    // comparison convert large values alike.
    const PlistDict bookmark{
        {kFormatKey, qint64(1)},
        {kPathKey, absolute},
        {kDeviceKey, qint64(st.st_dev)},
        {kInodeKey, qint64(st.st_ino)},
        {kScopeKey, (options & kCreationWithSecurityScope) != 0},
    };
    return plist::serialize(PlistValue(bookmark), plist::Format::Binary);
}

std::optional<Resolved> resolve(const QByteArray &data, unsigned /*options*/, QString *error)
{
    const std::optional<PlistValue> parsed = plist::parse(data);
    // Any integer under the format key is accepted; its value is not compared.
    if (!parsed || !parsed->isDict() || !parsed->toDict().value(kFormatKey).isInteger())
        return failed<Resolved>(error, QStringLiteral("the data is no bookmark"));
    const PlistDict &bookmark = parsed->toDict();
    const PlistValue &path = bookmark.value(kPathKey);
    if (!path.isString() || path.toString().isEmpty())
        return failed<Resolved>(error, QStringLiteral("the bookmark names no path"));
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path.toString()).constData(), &st) != 0)
        return failed<Resolved>(error, QStringLiteral("nothing exists at %1 any more").arg(path.toString()));
    Resolved resolved;
    resolved.path = path.toString();
    // One difference is enough: a recorded inode of 41 against 57 now gives stale, yet the path is
    // still returned.
    resolved.stale = bookmark.value(kInodeKey).toInteger() != qint64(st.st_ino) ||
                     bookmark.value(kDeviceKey).toInteger() != qint64(st.st_dev);
    return resolved;
}

bool startAccessingSecurityScopedResource(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    std::lock_guard lock(g_accessMutex);
    // operator[] adds a missing path with 0, so its first start counts 1.
    ++g_access[path];
    return true;
}

// A path without a count is left alone, and an entry goes when its count reaches 0, so an
// unmatched stop cannot push a count below zero.
void stopAccessingSecurityScopedResource(const QString &path)
{
    std::lock_guard lock(g_accessMutex);
    auto it = g_access.find(path);
    if (it != g_access.end() && --it.value() <= 0)
        g_access.erase(it);
}

int securityScopedAccessCount(const QString &path)
{
    std::lock_guard lock(g_accessMutex);
    return g_access.value(path);
}

} // namespace bookmarks
