#pragma once

#include "testsupport/testsigning.h"

#include <QByteArray>
#include <QHash>
#include <QSslConfiguration>
#include <QString>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class SSLServer;
}

// An HTTPS server on 127.0.0.1 with a certificate made at start, trusted by this process's TLS
// configuration while the server lives (verification stays on). Paths answer what routes say;
// anything else answers 404.
class HttpsTestServer
{
public:
    struct Response
    {
        int status = 200;
        QByteArray body;
    };

    HttpsTestServer();
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer &) = delete;
    HttpsTestServer &operator=(const HttpsTestServer &) = delete;

    bool isRunning() const { return m_port > 0; }
    QString baseUrl() const; // "https://127.0.0.1:<port>"
    void setRoute(const QString &path, const Response &response);
    void clearRoutes();
    int hits(const QString &path) const;

private:
    testsupport::RsaKeyPair m_key;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    QSslConfiguration m_previousConfiguration;
    mutable std::mutex m_mutex;
    QHash<QString, Response> m_routes;
    QHash<QString, int> m_hits;
};
