/*
 * Creates the status bar controller once launching has finished and hands it the project URLs the
 * system opens. The three references are stored, not owned, so their objects must stay alive as
 * long as the delegate.
 */
#include "appdelegate.h"

#include "statusbarcontroller.h"

#include <QDir>
#include <QFileInfo>

AppDelegate::AppDelegate(HostWorkspace &workspace, HelperClock &clock, UserDefaults &helperDefaults)
    : m_workspace(workspace), m_clock(clock), m_helperDefaults(helperDefaults)
{}

// Defined here, where StatusBarController is a complete type, because the unique_ptr needs that to
// delete it.
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    m_statusBarController = std::make_unique<StatusBarController>(m_workspace, m_clock, m_helperDefaults);
}

void AppDelegate::openURLs(const QList<QUrl> &urls)
{
    QList<QUrl> projects;
    for (const QUrl &url : urls) {
        if (QFileInfo(url.path()).suffix().toLower() == QLatin1String("logicx"))
            projects.append(url);
    }
    if (projects.isEmpty() || !m_statusBarController)
        return;
    m_statusBarController->launchLogicPro(projects);
}

QUrl AppDelegate::urlFromArgument(const QString &argument)
{
    // Anything else counts as a path, and a relative one is resolved against the current
    // directory.
    if (argument.startsWith(QLatin1String("file:")))
        return QUrl(argument);
    return QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath());
}
