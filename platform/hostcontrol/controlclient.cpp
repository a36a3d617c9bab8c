/*
 * Sends one JSON request over a fresh local socket and blocks the calling thread until a one-line
 * JSON reply arrives. The peer's user is checked after connecting and before the request is
 * written, so a server of another user never sees the request. Failures go through one helper that
 * sets the error text, when asked for, and gives no value.
 */
#include "controlclient.h"

#include "controlprotocol.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLocalSocket>

namespace controlclient {

std::optional<QJsonObject> request(const QString &socketPath, const QJsonObject &req, int timeoutMs,
                                   QString *error)
{
    const auto fail = [error](const QString &message) -> std::optional<QJsonObject> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    // One deadline covers connecting, writing and reading: if connecting takes 3 s of the default
    // 10 s, 7 s remain for the rest.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return fail(socket.errorString());
    // Whoever could put a socket at that path is not believed unless it is this user's.
    if (!hostcontrol::peerIsThisUser(socket.socketDescriptor()))
        return fail(QStringLiteral("the control socket %1 is served by another user").arg(socketPath));
    socket.write(QJsonDocument(req).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return fail(socket.errorString());
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return fail(QStringLiteral("no reply: %1").arg(socket.errorString()));
    }
    const QJsonDocument doc = QJsonDocument::fromJson(socket.readLine());
    if (!doc.isObject())
        return fail(QStringLiteral("the reply is no JSON object"));
    return doc.object();
}

QImage imageOf(const QJsonObject &reply)
{
    // A reply without "png" decodes to no bytes, which load as a null image.
    const QByteArray png = QByteArray::fromBase64(reply.value(QStringLiteral("png")).toString().toLatin1());
    return QImage::fromData(png, "PNG");
}

} // namespace controlclient
