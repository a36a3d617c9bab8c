#include "boundedreply.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <memory>

namespace network {

namespace {

constexpr qint64 kReadBufferBytes = 1 << 20;

} // namespace

void collect(QNetworkReply *reply, qint64 maxBytes, std::function<void(QNetworkReply *, BoundedBody)> done)
{
    // Qt stops reading from the connection while this much waits unread, so a busy event loop does not
    // let the body pile up past the limit either.
    reply->setReadBufferSize(std::min<qint64>(maxBytes + 1, kReadBufferBytes));
    auto body = std::make_shared<BoundedBody>();
    // Reads what has arrived; false once the body has passed the limit, when the transfer is aborted.
    const auto take = [reply, body, maxBytes] {
        if (body->tooLarge)
            return false;
        // At most one byte past the limit is read: enough to tell, and what a compressed body gives
        // on reading can be more than its available count said.
        body->data.append(reply->read(maxBytes + 1 - body->data.size()));
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (body->data.size() > maxBytes || (announced.isValid() && announced.toLongLong() > maxBytes)) {
            body->tooLarge = true;
            body->data.clear();
            body->data.squeeze();
            reply->abort();
            return false;
        }
        return true;
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, body, maxBytes] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!body->tooLarge && announced.isValid() && announced.toLongLong() > maxBytes) {
            body->tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, take, done = std::move(done)] {
        take();
        done(reply, std::move(*body));
    });
}

} // namespace network
