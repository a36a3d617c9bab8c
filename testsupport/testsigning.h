#pragma once

#include <QByteArray>

namespace testsupport {

// An RSA key pair made at test time, in PEM form, and signatures with its private half, so tests
// never carry a private key in the tree.
struct RsaKeyPair
{
    QByteArray privatePem;
    QByteArray publicPem; // SubjectPublicKeyInfo
};
RsaKeyPair makeRsaKeyPair(int bits = 2048);

// RSA PKCS#1 v1.5 signature over the SHA-256 of data; empty on failure.
QByteArray signRsaSha256(const QByteArray &data, const QByteArray &privatePem);

// A self-signed certificate (PEM) for the key pair, valid for one day, for the IP address 127.0.0.1
// and the name "localhost"; it is its own authority, so a test can trust it as its CA.
QByteArray makeSelfSignedCertificate(const RsaKeyPair &key);

} // namespace testsupport
