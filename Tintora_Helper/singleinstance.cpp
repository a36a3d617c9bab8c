/*
 * Lets one process per folder act as the primary and receive document paths from later starts. A
 * lock file decides who is primary, and a local socket beside it carries the paths as one line of
 * JSON. becomePrimary takes the lock, then listens; a process that does not get the lock can call
 * handOver, whose message reaches readClient on the other side and comes out as documentsReceived.
 */
#include "singleinstance.h"

#include "common/exchangepaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {
// Far above any list of paths a desktop hands over; a longer line ends the connection.
constexpr qint64 kMaxMessageBytes = 1 << 20;
constexpr int kConnectMilliseconds = 2000;
} // namespace

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)),
      m_lock(m_folder + QLatin1Char('/') + QLatin1String(exchange::kHelperLockName))
{
    m_lock.setStaleLockTime(0); // a lock whose process is gone is stale however young
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() const
{
    return m_folder + QStringLiteral("/helper.sock");
}

bool SingleInstance::becomePrimary()
{
    // Zero means no waiting: a lock held by a live process is answered with false at once.
    if (!m_lock.tryLock(0))
        return false;
    // This must come after the lock is won, or a second start would delete the socket of a running
    // primary.
    QLocalServer::removeServer(socketPath()); // left by an instance that ended without cleaning up
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath()))
        return true; // still the one instance; later starts simply cannot hand over
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readClient(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return true;
}

void SingleInstance::readClient(QLocalSocket *socket)
{
    // Data can arrive in pieces. Until the newline is there the bytes stay buffered, and the next
    // readyRead tries again.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessageBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxMessageBytes);
    socket->disconnectFromServer();
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isArray())
        return;
    QStringList documents;
    for (const QJsonValue &value : document.array()) {
        if (value.isString())
            documents.append(value.toString());
    }
    // Elements that are not strings have been left out, and an empty array is still announced,
    // with an empty list.
    emit documentsReceived(documents);
}

bool SingleInstance::handOver(const QStringList &documents) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kConnectMilliseconds))
        return false;
    // Compact JSON holds no raw line break, since those inside strings are escaped, so the added
    // newline marks the end for canReadLine: one path gives ["/a/b.logicx"] and a newline.
    socket.write(QJsonDocument(QJsonArray::fromStringList(documents)).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(kConnectMilliseconds))
        return false;
    socket.disconnectFromServer();
    // The socket may have closed already, in which case there is nothing left to wait for.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectMilliseconds);
    return true;
}
