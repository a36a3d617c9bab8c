/*
 * Turns the host's archived list of recent documents into local file URLs. The newer list file is
 * located, read whole and decoded, and its "items" array is walked in order. Each dictionary item
 * yields either a bookmark, which is resolved in up to three attempts, or a URL text that is
 * appended directly. An item that yields neither is logged and skipped, whereas a failure before
 * the walk ends the call with an empty list. Duplicates are removed last, so the first occurrence
 * sets the position.
 */
#include "recentprojectsprovider.h"

#include "bookmarks/bookmarks.h"
#include "common/exchangepaths.h"
#include "foundation/keyedarchive.h"
#include "foundation/plistio.h"
#include "recentaccessauthorizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstdio>

namespace {

void say(const QString &line)
{
    // The line is built whole and flushed at once, so a reader on a pipe sees it when it is said
    // and not when the buffer fills.
    const QByteArray bytes = (QStringLiteral("RecentProjectsProvider: ") + line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The order is the precedence: the first key holding a value of the right type wins, and bookmark
// keys are tried before URL keys.
const char *const kBookmarkKeys[] = {"Bookmark", "BookmarkData", "_LSSharedFileListItemBookmark"};
const char *const kURLKeys[] = {"URL", "URLString", "NSSRLURLString"};

// The first bookmark of the item; else its first parsable URL text goes straight to the result.
std::optional<QByteArray> extractBookmarkData(const PlistDict &item, QList<QUrl> &result)
{
    for (const char *key : kBookmarkKeys) {
        const PlistValue &value = item.value(QLatin1String(key));
        if (value.isData())
            return value.toData();
    }
    for (const char *key : kURLKeys) {
        const PlistValue &value = item.value(QLatin1String(key));
        if (!value.isString() || value.toString().isEmpty())
            continue;
        const QUrl url = QUrl::fromEncoded(value.toString().toUtf8(), QUrl::StrictMode);
        if (url.isValid() && RecentProjectsProvider::localDocumentPath(url)) {
            result.append(url);
            // None here does not mean failure: the URL is already in the result, so the caller has
            // nothing to resolve and logs nothing.
            return std::nullopt;
        }
    }
    QStringList keys;
    for (const auto &[key, value] : item)
        keys.append(QLatin1Char('"') + key + QLatin1Char('"'));
    say(QStringLiteral("no bookmark key found; item keys: [") + keys.join(QStringLiteral(", ")) +
        QLatin1Char(']'));
    return std::nullopt;
}

std::optional<QUrl> resolveBookmark(const QByteArray &data)
{
    struct Tier
    {
        const char *name;
        unsigned options;
    };
    // The attempts run from the most restricted to the least. The first forbids both user
    // interface and mounting, the second allows mounting, and the last sets no option, so the
    // heavier ways are used only when the lighter ones fail.
    const Tier tiers[] = {
        {"tier1", bookmarks::kResolutionWithoutUI | bookmarks::kResolutionWithoutMounting},
        {"tier2", bookmarks::kResolutionWithoutUI},
        {"tier3", 0},
    };
    for (const Tier &tier : tiers) {
        const std::optional<bookmarks::Resolved> resolved = bookmarks::resolve(data, tier.options);
        if (!resolved)
            continue;
        // A path that resolves but is not absolute ends the search at once; later tiers are tried
        // only when resolving itself fails.
        if (!QDir::isAbsolutePath(resolved->path) || !resolved->path.startsWith(QLatin1Char('/')))
            return std::nullopt;
        if (resolved->stale)
            say(QStringLiteral("bookmark was stale (%1), accepting URL anyway: %2")
                    .arg(QLatin1String(tier.name), resolved->path));
        return QUrl::fromLocalFile(resolved->path);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> RecentProjectsProvider::localDocumentPath(const QUrl &url)
{
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    // A relative file URL such as "file:a.logicx" fails the slash test. An encoded "%00" becomes a
    // null character in the path, which would cut it short wherever it is passed on as a C string.
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return std::nullopt;
    return path;
}

std::optional<QString> RecentProjectsProvider::preferredSFLURL()
{
    // The sfl4 file wins when both exist; sfl3 is looked at only when there is no regular sfl4
    // file.
    for (const char *extension : {"sfl4", "sfl3"}) {
        const QString path = exchange::hostRecentListFile(QLatin1String(extension));
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

QList<QUrl> RecentProjectsProvider::recentProjectURLs(int maxCount)
{
    // Access to a granted folder is started and stopped once before the list is read by its path.
    if (!RecentAccessAuthorizer::withAccess([](const QString &) { return std::optional(true); })) {
        say(QStringLiteral("no access to recent list directory"));
        return {};
    }
    const std::optional<QString> list = preferredSFLURL();
    if (!list) {
        say(QStringLiteral("neither sfl4 nor sfl3 found"));
        return {};
    }
    if (!QFileInfo::exists(*list)) {
        say(QStringLiteral("file missing at ") + *list);
        return {};
    }
    QFile file(*list);
    // The size is checked before readAll, so an oversized file is never loaded into memory. In
    // that case the file reports no error of its own, which is how the message below tells the two
    // causes apart.
    if (!file.open(QIODevice::ReadOnly) || file.size() > plist::kMaxFileSize) {
        say(QStringLiteral("data read failed: ") +
            (file.error() != QFile::NoError ? file.errorString() : QStringLiteral("the file is too large")));
        return {};
    }
    const QByteArray data = file.readAll();
    QString error;
    const std::optional<PlistValue> root = keyedarchive::decode(data, &error);
    if (!root) {
        say(QStringLiteral("unarchive failed: ") + error);
        return {};
    }
    if (!root->isDict()) {
        say(QStringLiteral("root is not a dictionary"));
        return {};
    }
    const PlistValue &itemsValue = root->toDict().value(QStringLiteral("items"));
    // A missing or mistyped "items" entry is treated as an empty list, so the call goes on and
    // reports 0 raw items.
    const PlistArray items = itemsValue.isArray() ? itemsValue.toArray() : PlistArray();
    say(QStringLiteral("%1 contains %2 raw items").arg(QFileInfo(*list).fileName()).arg(items.size()));

    QList<QUrl> result;
    result.reserve(std::min<qsizetype>(items.size(), maxCount));
    for (qsizetype index = 0; index < items.size(); ++index) {
        const PlistValue &item = items.at(index);
        if (!item.isDict()) {
            say(QStringLiteral("item[%1] is not a dictionary").arg(index));
            continue;
        }
        // The result is passed in because an item without a bookmark may append its URL there
        // itself; only a returned bookmark still needs resolving.
        if (const std::optional<QByteArray> bookmark = extractBookmarkData(item.toDict(), result)) {
            if (const std::optional<QUrl> url = resolveBookmark(*bookmark))
                result.append(*url);
            else
                say(QStringLiteral("bookmark resolution failed at item[%1]").arg(index));
        }
        // The limit counts entries before duplicates are dropped: with a limit of 3, the items A,
        // A, B, C stop after B and give A, B.
        if (result.size() >= maxCount)
            break;
    }

    // The set answers whether a URL was seen, while the list keeps the order, which the set alone
    // would lose.
    QList<QUrl> unique;
    QSet<QUrl> seen;
    for (const QUrl &url : result) {
        if (!seen.contains(url)) {
            seen.insert(url);
            unique.append(url);
        }
    }
    say(QStringLiteral("resolved %1 unique URLs:").arg(unique.size()));
    for (const QUrl &url : unique) {
        const QByteArray line = (QStringLiteral(" - ") + url.path() + QLatin1Char('\n')).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
    std::fflush(stdout);
    return unique;
}
