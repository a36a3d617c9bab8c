// The "Open Recent" submenu and the grant of access to the host's recent list.
#include "recentaccessauthorizer.h"
#include "recentprojectsprovider.h"
#include "statusbarcontroller.h"

#include <QAction>
#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>

// Builds the submenu anew from the provider's list, at most m_recentMaxCount entries. Clearing
// first also deletes the actions the menu owns, and their connections go with them. An empty list
// leaves one disabled line.
void StatusBarController::rebuildRecentSubmenu()
{
    m_recentSubmenu->clear();
    const QList<QUrl> urls = RecentProjectsProvider::recentProjectURLs(m_recentMaxCount);
    if (urls.isEmpty()) {
        QAction *none = m_recentSubmenu->addAction(QStringLiteral("No Recent Projects"));
        none->setEnabled(false);
        return;
    }
    const QFileIconProvider icons;
    for (const QUrl &url : urls) {
        QAction *item = m_recentSubmenu->addAction(displayTitle(url));
        // The URL travels in the action's data, where openRecentProject reads it back; the title
        // could not serve, as it has lost folder and extension.
        item->setData(url);
        item->setIcon(icons.icon(QFileInfo(url.path())).pixmap(16, 16));
        connect(item, &QAction::triggered, this, [this, item] { openRecentProject(item); });
    }
}

QString StatusBarController::displayTitle(const QUrl &url)
{
    // The last path component, a trailing slash ignored (a project package's URL ends in one),
    // without its last extension.
    QString path = url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QString title = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // A dot at the start is kept, so ".logicx" stays whole, while "Song.v2.logicx" becomes
    // "Song.v2".
    if (const qsizetype dot = title.lastIndexOf(QLatin1Char('.')); dot > 0)
        title.truncate(dot);
    // Done after the path is split, or the new slash would pass for a separator: "Mix 3:4" shows
    // as "Mix 3/4".
    title.replace(QLatin1Char(':'), QLatin1Char('/'));
    return title;
}

void StatusBarController::openRecentProject(QAction *sender)
{
    const QVariant represented = sender ? sender->data() : QVariant();
    // A string can convert to QUrl too, so the exact type is checked as well. A null sender gives
    // an invalid variant and ends here.
    if (!represented.canConvert<QUrl>() || represented.typeId() != QMetaType::QUrl)
        return;
    launchLogicPro({represented.toUrl()});
}

void StatusBarController::grantAccess()
{
    RecentAccessAuthorizer::requestAccessViaOpenPanel(QApplication::activeWindow());
}
