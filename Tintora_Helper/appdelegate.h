#pragma once

#include "helperclock.h"

#include <QList>
#include <QUrl>
#include <memory>

class HostWorkspace;
class StatusBarController;
class UserDefaults;

// The application's delegate: makes the one controller when launching has finished and passes it
// the host projects the system opens with the helper.
class AppDelegate final
{
public:
    AppDelegate(HostWorkspace &workspace, HelperClock &clock, UserDefaults &helperDefaults);
    ~AppDelegate();
    AppDelegate(const AppDelegate &) = delete;
    AppDelegate &operator=(const AppDelegate &) = delete;

    void applicationDidFinishLaunching();
    // Keeps, in order, the URLs whose extension is "logicx" in any letter case; dropped while
    // there is no controller yet.
    void openURLs(const QList<QUrl> &urls);

    StatusBarController *statusBarController() const { return m_statusBarController.get(); }

    // A document path or URL as a command line gives it.
    static QUrl urlFromArgument(const QString &argument);

private:
    HostWorkspace &m_workspace;
    HelperClock &m_clock;
    UserDefaults &m_helperDefaults;
    std::unique_ptr<StatusBarController> m_statusBarController;
};
