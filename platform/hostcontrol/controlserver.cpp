/*
 * Accepts local connections, checks each peer's user, then turns complete lines into handler calls
 * and compact JSON replies. The work is driven by Qt signals, so clients are served only while the
 * thread's event loop runs. A line that is no JSON object gets an error reply and keeps its
 * connection.
 */
#include "controlserver.h"

#include "controlprotocol.h"
#include "hostcontrollogging.h"

#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

ControlServer::ControlServer(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ControlServer::accept);
}

ControlServer::~ControlServer()
{
    m_server->close();
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

bool ControlServer::listen(const QString &path)
{
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        qCWarning(lcHostControl).noquote() << "cannot listen at" << path << ":" << m_server->errorString();
        return false;
    }
    // Set only after listening worked, so the destructor does not remove a file this server failed
    // to bind.
    m_path = path;
    return true;
}

bool ControlServer::isSameUser(const QLocalSocket *socket)
{
    return hostcontrol::peerIsThisUser(socket->socketDescriptor());
}

void ControlServer::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!isSameUser(socket)) {
            qCWarning(lcHostControl) << "refused a control connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Bytes may have arrived before readyRead was connected, and no further signal need come
        // for them.
        readFrom(socket);
    }
}

void ControlServer::readFrom(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine().trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        QJsonObject reply;
        if (!doc.isObject())
            reply = hostcontrol::errorReply(QStringLiteral("the request is no JSON object"));
        else
            reply = m_handler(doc.object());
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        socket->flush();
    }
    // What is left here is an unfinished line: 1048576 bytes may still wait for their newline, one
    // more ends the connection.
    if (socket->bytesAvailable() > hostcontrol::kMaxRequestBytes) {
        qCWarning(lcHostControl) << "closed a control connection whose request is too long";
        socket->abort();
        // Deferred, since this can run inside the socket's own readyRead signal.
        socket->deleteLater();
    }
}
