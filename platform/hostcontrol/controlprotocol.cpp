/*
 * Builds the socket paths, checks the peer's user and shapes the replies, so that client and
 * server agree on all three. An empty runtime folder is passed on as an empty path, never as a
 * path under the root.
 */
#include "controlprotocol.h"

#include "foundation/standardpaths.h"

#include <sys/socket.h>
#include <unistd.h>

namespace hostcontrol {

namespace {
QString folder()
{
    const QString runtime = standardpaths::runtime();
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/tintora-standin-host");
}
} // namespace

QString socketPath(qint64 pid)
{
    const QString path = folder();
    return path.isEmpty() ? QString() : path + QStringLiteral("/%1.sock").arg(pid);
}

QString ensureSocketFolder()
{
    // Only the user may reach the sockets; both ends also check the other's user.
    const QString path = folder();
    return path.isEmpty() ? QString() : standardpaths::privateFolder(path);
}

bool peerIsThisUser(qintptr socketDescriptor)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    if (getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return false;
    // The kernel took these credentials when the peer connected or began to listen, so nothing the
    // peer sends can change them.
    return cred.uid == geteuid();
}

QJsonObject okReply(QJsonObject fields)
{
    fields.insert(QStringLiteral("ok"), true);
    return fields;
}

QJsonObject errorReply(const QString &message)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}};
}

} // namespace hostcontrol
