#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <optional>

// Talks to a running stand-in host over its control socket: one request, one reply, blocking.
namespace controlclient {

// The reply, or none when the host cannot be reached or does not answer in time (error says why).
std::optional<QJsonObject> request(const QString &socketPath, const QJsonObject &request,
                                   int timeoutMs = 10000, QString *error = nullptr);

// The image of a "render" reply; a null image when the reply holds none.
QImage imageOf(const QJsonObject &reply);

} // namespace controlclient
