/*
 * Derives each host process's control socket path from its pid and wraps replies as JSON objects
 * whose "ok" field tells success from failure.
 */
#include "controlprotocol.h"

#include "foundation/standardpaths.h"

#include <QDir>
#include <QFile>

namespace hostcontrol {

namespace {
QString folder()
{
    return standardpaths::runtime() + QStringLiteral("/tintora-standin-host");
}
} // namespace

QString socketPath(qint64 pid)
{
    return folder() + QStringLiteral("/%1.sock").arg(pid);
}

// Returns an empty string when either step fails; a folder that already exists is fine, so
// repeated calls work.
QString ensureSocketFolder()
{
    const QString path = folder();
    if (!QDir().mkpath(path))
        return {};
    // Only the user may reach the sockets; the host also checks every peer's user.
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return {};
    return path;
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
