// The stand-in host's control socket: the bytes are sent as one client's request lines to a real
// server, which answers each line (a handler that reads the usual request fields) until the client
// goes. The host's own command handler needs a launched host installation and is not driven here.
#include "fuzzinput.h"
#include "hostcontrol/controlprotocol.h"
#include "hostcontrol/controlserver.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLocalSocket>
#include <QTemporaryDir>

namespace {

QJsonObject readFields(const QJsonObject &request)
{
    QJsonObject echoed;
    echoed.insert(QStringLiteral("command"), request.value(QStringLiteral("command")).toString());
    echoed.insert(QStringLiteral("paths"), request.value(QStringLiteral("paths")).toArray().size());
    echoed.insert(QStringLiteral("buttons"), request.value(QStringLiteral("buttons")).toInteger());
    echoed.insert(QStringLiteral("uptime"), request.value(QStringLiteral("uptime")).toDouble());
    return hostcontrol::okReply(echoed);
}

ControlServer *g_server = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir folder;
    static ControlServer server(readFields);
    if (!folder.isValid() || !server.listen(folder.filePath(QStringLiteral("control.sock"))))
        qFatal("cannot serve the control socket");
    g_server = &server;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QLocalSocket client;
    client.connectToServer(g_server->path());
    if (!client.waitForConnected(1000))
        return 0;
    client.write(fuzzinput::bytes(data, size).append('\n'));
    // Serve until the replies stop coming (or the server cut the connection).
    int quietRounds = 0;
    while (client.state() == QLocalSocket::ConnectedState && quietRounds < 20) {
        QCoreApplication::processEvents();
        if (client.waitForReadyRead(1)) {
            client.readAll();
            quietRounds = 0;
        } else {
            ++quietRounds;
        }
    }
    client.abort();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
