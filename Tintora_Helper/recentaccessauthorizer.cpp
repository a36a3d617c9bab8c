/*
 * Keeps the user's consent to read the host's recent-documents folder, from the panel that asks
 * for it to the read that uses it. A folder picked in the panel goes to saveBookmark, which turns
 * it into a security-scoped bookmark and stores that in the application's preferences. Later,
 * withAccess resolves the stored bookmark and runs a callback between the start and stop of
 * access. Nothing is held in memory: the preferences file is the only link between the two halves,
 * and it is read afresh at each use.
 */
#include "recentaccessauthorizer.h"

#include "bookmarks/bookmarks.h"
#include "common/exchangepaths.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "modal/modalui.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRecentAccess, "tintora.helper.recent")

namespace {
const QString kRecentFolderName = QStringLiteral("com.apple.LSSharedFileList.ApplicationRecentDocuments");

// The folder as the user reads it, the home written as "~".
QString withTilde(const QString &path)
{
    const QString home = standardpaths::home();
    // The slash is part of the test so that a sibling folder is not taken for the home: with home
    // "/home/u", "/home/u/Music" becomes "~/Music" while "/home/u2/Music" stays whole.
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}
} // namespace

QString RecentAccessAuthorizer::prefsPlistPath()
{
    // Not cached: the folder follows the environment, which a caller may point elsewhere.
    return exchange::applicationPreferencesFile();
}

QString RecentAccessAuthorizer::bookmarkKey()
{
    return QStringLiteral("RecentListBookmark");
}

QString RecentAccessAuthorizer::targetDirectoryURL()
{
    return exchange::recentDocumentsFolder();
}

bool RecentAccessAuthorizer::saveBookmark(const QString &folder, QString *error)
{
    const std::optional<QByteArray> bookmark =
        bookmarks::create(folder, bookmarks::kCreationWithSecurityScope, error);
    if (!bookmark)
        return false;
    // The application writes the same file through its defaults: the change goes through the
    // same lock and re-read, so neither side loses the other's entries.
    UserDefaults applicationDefaults{QLatin1String(exchange::kApplicationDomain)};
    // The defaults object picks its own file, while resolveBookmark reads prefsPlistPath. If the
    // two differed, the grant would be stored where it is never looked for, so this fails before
    // anything is written.
    if (applicationDefaults.filePath() != prefsPlistPath()) {
        qCWarning(lcRecentAccess) << "the grant could not be written to" << prefsPlistPath();
        if (error)
            *error =
                QStringLiteral("The settings file “%1” is not where it is expected.").arg(prefsPlistPath());
        return false;
    }
    if (const Result<void> stored = applicationDefaults.setObject(bookmarkKey(), PlistValue(*bookmark));
        !stored) {
        qCWarning(lcRecentAccess) << "the grant could not be written to" << prefsPlistPath();
        if (error)
            *error = stored.error();
        return false;
    }
    return true;
}

std::optional<QString> RecentAccessAuthorizer::resolveBookmark()
{
    const std::optional<PlistDict> preferences = plist::readDictionaryFile(prefsPlistPath());
    if (!preferences)
        return std::nullopt;
    const PlistValue &data = preferences->value(bookmarkKey());
    // An entry that is not data counts as no grant, and withAccess then falls back to the target
    // folder.
    if (!data.isData())
        return std::nullopt;
    // A stale grant is used as it is, neither made anew nor saved again.
    const std::optional<bookmarks::Resolved> resolved =
        bookmarks::resolve(data.toData(), bookmarks::kResolutionWithSecurityScope);
    if (!resolved)
        return std::nullopt;
    return resolved->path;
}

std::optional<bool>
RecentAccessAuthorizer::withAccess(const std::function<std::optional<bool>(const QString &folder)> &body)
{
    const std::optional<QString> granted = resolveBookmark();
    if (!granted)
        return body(targetDirectoryURL());
    const bool started = bookmarks::startAccessingSecurityScopedResource(*granted);
    const std::optional<bool> result = body(*granted);
    // A stop is owed only for a start that succeeded. The body runs either way, and its result is
    // held until access has ended.
    if (started)
        bookmarks::stopAccessingSecurityScopedResource(*granted);
    return result;
}

void RecentAccessAuthorizer::requestAccessViaOpenPanel(QWidget * /*from: the panel is not attached*/)
{
    modal::OpenPanelRequest request;
    request.title = QStringLiteral("Grant Access to Logic Pro Recent Projects");
    request.message = QStringLiteral("Please select the folder:\n") + withTilde(targetDirectoryURL());
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    request.canCreateDirectories = false;
    // The panel opens on the parent, so that the wanted folder itself appears as an item to
    // select.
    request.directory = QFileInfo(targetDirectoryURL()).absolutePath();
    request.prompt = QStringLiteral("Grant Access");
    modal::beginOpenPanel(request, [](std::optional<QString> chosen) {
        if (!chosen || chosen->isEmpty())
            return;
        // Both the folder and the one around it are accepted: picking "/a" stores "/a/" followed
        // by the folder name, while picking the folder itself stores it unchanged.
        const QString folder = QFileInfo(*chosen).fileName() == kRecentFolderName
                                   ? *chosen
                                   : QDir(*chosen).filePath(kRecentFolderName);
        QString error;
        if (!saveBookmark(folder, &error))
            qCWarning(lcRecentAccess).noquote()
                << "Failed to save bookmark for recent list directory: " + error;
    });
}
