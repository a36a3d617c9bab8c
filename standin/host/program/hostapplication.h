#pragma once

#include "hostassets.h"
#include "songclasses.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <map>
#include <memory>

class ControlServer;
class QTimer;
class ShownWindow;

// The stand-in host's life: the launch sequence (settings, classes for its version, plug-ins,
// documents, windows, did-finish-launching), its documents and windows, and what the control
// socket asks of it. Runs on the main thread.
class HostApplication final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostApplication)

public:
    struct Options
    {
        QStringList documents; // opened at launch; the demo song when empty
        bool showWindows = false;
        // Host classes left out, as an older or differently built host would lack them.
        QStringList withoutClasses;
        // Pixels per point of the windows' backing stores.
        double backingScale = 1;
    };

    explicit HostApplication(Options options, QObject *parent = nullptr);
    ~HostApplication() override;

    // False when the program does not run from a host installation or cannot serve its socket.
    bool launch();
    // Answers one control request (see hostapplication_commands.cpp).
    QJsonObject handle(const QJsonObject &request);
    // A quit request (the socket's `quit`, SIGTERM): quits soon, unless quitting is held, as when
    // the user cancels the host's save dialog; then it is counted and dropped. True when quitting.
    bool requestQuit();

    QString version() const { return m_version; }
    int versionCode() const { return m_versionCode; }
    const HostAssets &assets() const { return m_assets; }
    // The window of that name ("arrange", "mixer", from 11.1 "main"); nil when there is none.
    standin::Obj window(const QString &name) const;

private:
    struct Document
    {
        standin::SongRef song;
        standin::Obj songDocument;
        standin::Obj fenster;
        standin::Obj mainWindowController; // hosts from 11.1
    };

    void loadPlugIns();
    bool openDocument(const QString &path, QString *error);
    void showDocument(const standin::SongRef &song);
    void closeWindows();
    void postDocumentDidOpen();
    void refreshShownWindows();

    QJsonObject stateReply() const;
    QJsonObject saveFrontDocument();
    QJsonObject renderWindow(const QJsonObject &request);
    QJsonObject childEnvironment();
    QJsonObject pressControl(const QJsonObject &request);
    // The loop browser, library, step sequencer, Live Loops and action bar windows open when asked for.
    void openBrowserWindow(const QString &name);

    Options m_options;
    QString m_appPath;
    QString m_version;
    int m_versionCode = 0;
    HostAssets m_assets;
    QStringList m_plugIns;
    std::unique_ptr<Document> m_document;
    std::map<QString, standin::Obj> m_windows;
    std::int64_t m_nextSongID = 1;
    int m_saves = 0;
    int m_activations = 0;
    int m_ignoredQuits = 0;
    bool m_launched = false;
    bool m_active = false;
    bool m_holdQuit = false;
    std::unique_ptr<ControlServer> m_server;
    // The --show windows by host window name ("arrange", "mixer").
    std::map<QString, std::unique_ptr<ShownWindow>> m_shownWindows;
    QTimer *m_refreshTimer = nullptr;
};
