#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <functional>

class QNetworkReply;

// A reply's body read as it arrives, never past a limit: a server that streams without end, or
// sends more than the caller can use, costs no more memory than the limit.
namespace network {

struct BoundedBody
{
    QByteArray data;       // what came, whole unless tooLarge
    bool tooLarge = false; // the body passed the limit (or announced that it would) and was cut off
};

// Collects the reply's body as it arrives and aborts the transfer as soon as it passes maxBytes, or
// at once when its announced length does. `done` runs once, from the reply's finished signal, with
// the reply still alive (its status and error are read there; the caller deletes it).
void collect(QNetworkReply *reply, qint64 maxBytes, std::function<void(QNetworkReply *, BoundedBody)> done);

} // namespace network
