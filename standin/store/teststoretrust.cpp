/*
 * Adds the authority to Qt's process-wide default TLS configuration, which sockets created later
 * start from; existing ones keep their own.
 */
#include "teststoretrust.h"

#include "teststore.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace teststore {

bool trustAuthority()
{
    const QList<QSslCertificate> authority =
        QSslCertificate::fromData(TestStore::caCertificatePem(), QSsl::Pem);
    if (authority.isEmpty())
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // A repeated call finds the authority present and adds no duplicate.
    if (!configuration.caCertificates().contains(authority.first()))
        configuration.addCaCertificates(authority);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

} // namespace teststore
