/*
 * Rebuilds the whole list whenever a project is opened: a new item with a bookmark to that project
 * goes first, the items read from the existing archive follow, and the result is written back in
 * one go. Older items are compared by the path their bookmark resolves to, which keeps the project
 * from being listed twice.
 */
#include "recentlist.h"

#include "bookmarks/bookmarks.h"
#include "common/exchangepaths.h"
#include "foundation/atomicfile.h"
#include "foundation/keyedarchive.h"
#include "foundation/plistio.h"
#include "hostprogramlogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace recentlist {

namespace {

// The path an existing item names, for dropping an older entry of the same project.
QString pathOf(const PlistValue &item)
{
    if (!item.isDict())
        return {};
    const PlistValue &bookmark = item.toDict().value(QStringLiteral("Bookmark"));
    if (!bookmark.isData())
        return {};
    const std::optional<bookmarks::Resolved> resolved = bookmarks::resolve(bookmark.toData());
    return resolved ? resolved->path : QString();
}

} // namespace

bool noteOpened(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const std::optional<QByteArray> bookmark = bookmarks::create(absolute);
    if (!bookmark)
        return false;
    const QString file = exchange::hostRecentListFile(QStringLiteral("sfl4"));
    PlistArray items{PlistValue(PlistDict{{QStringLiteral("Bookmark"), *bookmark}})};
    QFile existing(file);
    // A file that can't be opened, is over the size limit or does not decode leaves the new item
    // as the only one.
    if (existing.open(QIODevice::ReadOnly) && existing.size() <= plist::kMaxFileSize) {
        const std::optional<PlistValue> root = keyedarchive::decode(existing.readAll());
        if (root && root->isDict()) {
            for (const PlistValue &item : root->toDict().value(QStringLiteral("items")).toArray()) {
                // The new item counts too, so with a limit of 50 at most 49 older ones stay.
                if (items.size() >= kMaxItems)
                    break;
                // An item without a resolvable bookmark gives an empty path and stays.
                if (pathOf(item) != absolute)
                    items.append(item);
            }
        }
    }
    if (!QDir().mkpath(QFileInfo(file).absolutePath()) ||
        !atomicfile::write(file,
                           keyedarchive::encode(PlistValue(PlistDict{{QStringLiteral("items"), items}})))) {
        qCWarning(lcStandInHost) << "the recent list could not be written at" << file;
        return false;
    }
    return true;
}

} // namespace recentlist
