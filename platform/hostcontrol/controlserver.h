#pragma once

#include <QJsonObject>
#include <QObject>
#include <functional>

class QLocalServer;
class QLocalSocket;

// Serves the control socket on the main thread: each request line is handed to the handler and its
// reply written back, in order. Connections from another user are closed unread.
class ControlServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlServer)

public:
    using Handler = std::function<QJsonObject(const QJsonObject &request)>;

    explicit ControlServer(Handler handler, QObject *parent = nullptr);
    ~ControlServer() override;

    // Listens at path, replacing a stale socket file of an earlier process with the same id.
    bool listen(const QString &path);
    QString path() const { return m_path; }

    // Whether the connected peer runs as this process's user (kernel credentials of the socket).
    static bool isSameUser(const QLocalSocket *socket);

private:
    void accept();
    void readFrom(QLocalSocket *socket);

    Handler m_handler;
    QLocalServer *m_server;
    QString m_path;
};
