#pragma once

#include "control/hostprocess.h"
#include "hostinstaller.h"
#include "model/song.h"
#include "model/songfile.h"
#include "workspace/runningapps.h"

#include <QDir>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

// A generated stand-in host of one version, started with a saved song open, so the save keystroke
// has a file to write. Quit, or ended, when it goes.
class SongHost final
{
public:
    // Installs the host below the home folder and starts it; test failures say what went wrong.
    void start(const QString &version, const QString &songName)
    {
        const hostinstaller::Result installed =
            hostinstaller::install(version, QDir::home().filePath(QStringLiteral("Hosts")));
        ASSERT_TRUE(installed) << installed.error.toStdString();
        m_bundlePath = installed.bundlePath;
        hostmodel::Song song;
        song.name = songName;
        m_document = QDir::home().filePath(songName.toLower() + QStringLiteral(".logicx"));
        ASSERT_TRUE(songfile::write(song, m_document));
        m_process = std::make_unique<HostProcess>(m_bundlePath);
        HostProcess::Options options;
        options.arguments = {m_document};
        ASSERT_TRUE(m_process->start(options)) << m_process->standardError().toStdString();
    }

    HostProcess &process() { return *m_process; }
    pid_t pid() const { return pid_t(m_process->pid()); }
    const QString &document() const { return m_document; }
    // As the workspace finds it; empty when it does not.
    workspace::RunningApplication running() const
    {
        for (const workspace::RunningApplication &app :
             workspace::runningApplicationsWithBundleIdentifier(QStringLiteral("com.apple.logic10")))
            if (app.pid == pid())
                return app;
        return {};
    }
    // A field of the host's state; -1 when it does not answer.
    qint64 state(const char *field)
    {
        const std::optional<QJsonObject> reply = m_process->request(QStringLiteral("state"));
        return reply ? reply->value(QLatin1String(field)).toInteger(-1) : -1;
    }

private:
    QString m_bundlePath;
    QString m_document;
    std::unique_ptr<HostProcess> m_process;
};

} // namespace testsupport
