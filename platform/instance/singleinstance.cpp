#include "singleinstance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "tintora.instance")

namespace {

// Far above any list of arguments a desktop hands over; a longer line ends the connection.
constexpr qint64 kMaxMessageBytes = 1 << 20;
constexpr int kConnectMilliseconds = 2000;
// The running instance answers from its event loop, which a busy moment can hold up for a while.
constexpr int kAnswerMilliseconds = 10000;
// A connection that says nothing is not kept open.
constexpr int kIdleMilliseconds = 5000;
// The first instance takes its lock a moment before it listens.
constexpr int kStartAttempts = 20;
constexpr int kStartPauseMilliseconds = 100;
const QByteArray kTaken = QByteArrayLiteral("ok\n");

SingleInstance *g_primary = nullptr;

// Only processes of this user may hand anything over, whatever the socket file's permissions.
bool fromThisUser(const QLocalSocket *socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == ::geteuid();
}

// The arguments one line carries, or nothing when it is not a JSON array of texts without NUL.
std::optional<QStringList> argumentsOf(const QByteArray &line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList arguments;
    for (const QJsonValue &value : document.array()) {
        if (!value.isString() || value.toString().contains(QChar(0)))
            return std::nullopt;
        arguments.append(value.toString());
    }
    return arguments;
}

} // namespace

SingleInstance::SingleInstance(QString folder, QString name, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_name(std::move(name)),
      m_lock(lockFilePath(m_folder, m_name))
{
    m_lock.setStaleLockTime(0); // a lock whose process is gone is stale however young
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::lockFilePath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString SingleInstance::socketPath() const
{
    return m_folder + QLatin1Char('/') + m_name + QStringLiteral(".sock");
}

SingleInstance *SingleInstance::primary()
{
    return g_primary;
}

SingleInstance::Start SingleInstance::start(const QStringList &arguments)
{
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (becomePrimary())
            return Start::Primary;
        switch (deliver(arguments)) {
        case Delivery::Taken:
            return Start::HandedOver;
        case Delivery::Refused:
            return Start::Unreachable;
        case Delivery::NotListening:
            QThread::msleep(kStartPauseMilliseconds);
            break;
        }
    }
    return Start::Unreachable;
}

bool SingleInstance::becomePrimary()
{
    if (m_server || m_folder.isEmpty())
        return true;
    if (!m_lock.tryLock(0))
        return false;
    QLocalServer::removeServer(socketPath()); // left by an instance that ended without cleaning up
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Without the socket this is still the one instance; later starts then cannot hand over.
    if (!m_server->listen(socketPath()))
        qCWarning(lcInstance) << "cannot listen on" << socketPath() << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            accept(socket);
    });
    g_primary = this;
    return true;
}

void SingleInstance::release()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
    m_lock.unlock();
    if (g_primary == this)
        g_primary = nullptr;
}

void SingleInstance::accept(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!fromThisUser(socket)) {
        qCWarning(lcInstance) << "refused a connection from another user";
        socket->abort();
        socket->deleteLater();
        return;
    }
    QTimer::singleShot(kIdleMilliseconds, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readClient(socket); });
    if (socket->bytesAvailable() > 0)
        readClient(socket);
}

void SingleInstance::readClient(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessageBytes) {
            qCWarning(lcInstance) << "refused a message longer than" << kMaxMessageBytes << "bytes";
            socket->abort();
        }
        return;
    }
    const QByteArray line = socket->readLine(kMaxMessageBytes + 1);
    socket->disconnect(this); // one message per connection
    const std::optional<QStringList> arguments = argumentsOf(line);
    if (!arguments) {
        qCWarning(lcInstance) << "refused a message that is no list of arguments";
        socket->abort();
        return;
    }
    socket->write(kTaken);
    socket->disconnectFromServer();
    emit argumentsReceived(*arguments);
}

SingleInstance::Delivery SingleInstance::deliver(const QStringList &arguments) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kConnectMilliseconds))
        return Delivery::NotListening;
    socket.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(kConnectMilliseconds))
        return Delivery::Refused;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerMilliseconds))
        answer += socket.readAll();
    answer += socket.readAll();
    return answer == kTaken ? Delivery::Taken : Delivery::Refused;
}

bool SingleInstance::handOver(const QStringList &arguments) const
{
    return deliver(arguments) == Delivery::Taken;
}
