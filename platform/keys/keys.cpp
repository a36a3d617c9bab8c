/*
 * Turns save, activate and state requests into one-command JSON exchanges with the control socket
 * found from a process id. Commands go through ask, which folds a bad id, an empty socket path, a
 * failed request and a refusal into one empty result. No state is kept here between calls, so the
 * path is looked up afresh.
 */
#include "keys.h"

#include "hostcontrol/controlclient.h"
#include "hostcontrol/controlprotocol.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>

namespace keys {
namespace {

Q_LOGGING_CATEGORY(lcKeys, "tintora.keys")

std::optional<QJsonObject> ask(pid_t pid, const QString &command)
{
    // Zero and negative ids name no single process, so they stop before a path is asked for.
    if (pid <= 0)
        return std::nullopt;
    const QString socket = hostcontrol::socketPath(pid);
    if (socket.isEmpty())
        return std::nullopt;
    QString error;
    const std::optional<QJsonObject> reply = controlclient::request(
        socket, QJsonObject{{QStringLiteral("command"), command}}, kRequestTimeoutMilliseconds, &error);
    if (!reply) {
        qCWarning(lcKeys) << command << "not delivered to process" << pid << ":" << error;
        return std::nullopt;
    }
    // A reply whose "ok" is missing or not a boolean counts as a refusal, since toBool() then
    // gives false.
    if (!reply->value(QStringLiteral("ok")).toBool()) {
        qCWarning(lcKeys) << command << "refused by process" << pid << ":"
                          << reply->value(QStringLiteral("error")).toString();
        return std::nullopt;
    }
    return reply;
}

bool isSave(const KeyEvent &event)
{
    // The flags must equal the Command bit exactly: with 0x20000 added they are 0x120000, which is
    // no save.
    return event.keyCode == kKeyCodeS && event.flags == kCommandFlag;
}

} // namespace

bool post(pid_t pid, const KeyEvent &event)
{
    if (!isSave(event)) {
        qCWarning(lcKeys) << "no way to post key code" << event.keyCode << "with flags" << Qt::hex
                          << event.flags;
        return false;
    }
    // The host acts on the key-down; a key-up is taken when the host is there to take it.
    if (!event.keyDown)
        return pid > 0 && !hostcontrol::socketPath(pid).isEmpty() &&
               QFileInfo::exists(hostcontrol::socketPath(pid));
    return ask(pid, QStringLiteral("save")).has_value();
}

bool postSaveKeystroke(pid_t pid)
{
    if (!post(pid, {kKeyCodeS, kCommandFlag, true}))
        return false;
    return post(pid, {kKeyCodeS, kCommandFlag, false});
}

bool activate(pid_t pid)
{
    return ask(pid, QStringLiteral("activate")).has_value();
}

bool isActive(pid_t pid)
{
    const std::optional<QJsonObject> reply = ask(pid, QStringLiteral("state"));
    // A reply without "active" reads as false, just like no reply.
    return reply && reply->value(QStringLiteral("active")).toBool();
}

} // namespace keys
