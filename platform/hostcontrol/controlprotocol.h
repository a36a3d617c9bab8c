#pragma once

#include <QJsonObject>
#include <QString>

// The stand-in host's control socket: a local stream socket in the user's runtime folder, one per
// host process. Requests and replies are JSON objects, one a line. A request names its command
// under "command"; a reply holds "ok" and, when that is false, "error".
namespace hostcontrol {

// <runtime>/tintora-standin-host/<pid>.sock; empty when there is no private runtime folder.
QString socketPath(qint64 pid);
// The folder of the sockets, created private to the user when missing. Empty when it cannot be,
// or when it (or the runtime folder) is no folder of this user's alone.
QString ensureSocketFolder();

// Whether the process at the other end of a connected local socket runs as this user.
bool peerIsThisUser(qintptr socketDescriptor);

// Lines longer than this end the connection: nothing the host is asked fits such a request.
inline constexpr qint64 kMaxRequestBytes = 1 << 20;

QJsonObject okReply(QJsonObject fields = {});
QJsonObject errorReply(const QString &message);

} // namespace hostcontrol
