#pragma once

#include "runningapps.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>

class QSocketNotifier;

// Will-launch notices for the applications of one bundle identifier, on the main thread. A new
// process is noticed by a /proc poll, and at once when it opens a watched executable (exec opens
// it; an inotify watch). Processes already running when the watch starts are not announced.
namespace workspace {

class LaunchNotices final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaunchNotices)

public:
    using Handler = std::function<void(const RunningApplication &)>;

    LaunchNotices(QString bundleIdentifier, int pollMilliseconds, Handler handler, QObject *parent = nullptr);
    ~LaunchNotices() override;

    // Watches this executable for opens; empty or unwatchable: the poll alone. Re-arming replaces
    // the previous watch.
    void watchExecutable(const QString &executablePath);
    QString watchedExecutable() const { return m_watched; }
    // Announces every process of the identifier not seen before.
    void scan();

private:
    void readInotify();

    QString m_bundleIdentifier;
    Handler m_handler;
    QSet<pid_t> m_known;
    QTimer m_poll;
    int m_inotify = -1;
    int m_watch = -1;
    QString m_watched;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace workspace
