/*
 * Serves canned responses over HTTPS on the loopback address, with a key and certificate made on
 * construction. The constructor sets up in stages and returns at the first failure, leaving the
 * port at zero or below so that isRunning answers false. Requests are handled off the test's
 * thread, so routes and hit counts share one mutex. The process-wide TLS configuration is changed
 * last and restored by the destructor.
 */
#include "testsupport/httpstestserver.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <httplib.h>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too. The file closes on return, so its bytes are flushed
    // before the server opens it by path.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

HttpsTestServer::HttpsTestServer() : m_key(testsupport::makeRsaKeyPair())
{
    const QByteArray certificate = testsupport::makeSelfSignedCertificate(m_key);
    QTemporaryDir folder;
    const QString certificatePath = folder.filePath(QStringLiteral("cert.pem"));
    const QString keyPath = folder.filePath(QStringLiteral("key.pem"));
    if (certificate.isEmpty() || !writeFile(certificatePath, certificate) ||
        !writeFile(keyPath, m_key.privatePem))
        return;
    // The server reads both files while it is made; the folder may go afterwards.
    m_server = std::make_unique<httplib::SSLServer>(QFile::encodeName(certificatePath).constData(),
                                                    QFile::encodeName(keyPath).constData());
    if (!m_server->is_valid())
        return;
    m_server->Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
        const std::lock_guard lock(m_mutex);
        const QString path = QString::fromStdString(request.path);
        // Counted before the route is looked up, so paths answered with 404 have hits as well.
        ++m_hits[path];
        const auto route = m_routes.constFind(path);
        if (route == m_routes.constEnd()) {
            response.status = 404;
            response.set_content("not found", "text/plain");
            return;
        }
        response.status = route->status;
        response.set_content(route->body.toStdString(), "application/octet-stream");
    });
    // The port is known before the thread starts, so baseUrl can be used as soon as the
    // constructor returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        return;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });

    m_previousConfiguration = QSslConfiguration::defaultConfiguration();
    QSslConfiguration configuration = m_previousConfiguration;
    configuration.addCaCertificates(QSslCertificate::fromData(certificate, QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

HttpsTestServer::~HttpsTestServer()
{
    // Joinable only if the constructor got as far as starting the thread, and only then was the
    // TLS configuration replaced. The join must come before the members go, because the handler
    // uses them through this.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
        QSslConfiguration::setDefaultConfiguration(m_previousConfiguration);
    }
}

QString HttpsTestServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

void HttpsTestServer::setRoute(const QString &path, const Response &response)
{
    const std::lock_guard lock(m_mutex);
    m_routes.insert(path, response);
}

// Hit counts are kept: later requests answer 404 but go on counting.
void HttpsTestServer::clearRoutes()
{
    const std::lock_guard lock(m_mutex);
    m_routes.clear();
}

int HttpsTestServer::hits(const QString &path) const
{
    const std::lock_guard lock(m_mutex);
    return m_hits.value(path);
}
