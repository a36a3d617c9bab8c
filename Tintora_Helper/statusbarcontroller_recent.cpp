// The "Open Recent" submenu and the grant of access to the host's recent list.
#include "recentaccessauthorizer.h"
#include "recentprojectsprovider.h"
#include "statusbarcontroller.h"

#include <QAction>
#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>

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
        item->setData(url);
        item->setIcon(icons.icon(QFileInfo(url.path())).pixmap(16, 16));
        connect(item, &QAction::triggered, this, [this, item] { openRecentProject(item); });
    }
}

QString StatusBarController::displayTitle(const QUrl &url)
{
    QString title = QFileInfo(url.path()).completeBaseName();
    title.replace(QLatin1Char(':'), QLatin1Char('/'));
    return title;
}

void StatusBarController::openRecentProject(QAction *sender)
{
    const QVariant represented = sender ? sender->data() : QVariant();
    if (!represented.canConvert<QUrl>() || represented.typeId() != QMetaType::QUrl)
        return;
    launchLogicPro({represented.toUrl()});
}

void StatusBarController::grantAccess()
{
    RecentAccessAuthorizer::requestAccessViaOpenPanel(QApplication::activeWindow());
}
