#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Data transforms over zlib and OpenSSL. Every operation reports failure as none.
namespace crypto {

// gzip streams only (window bits 31); a raw zlib stream is refused. maxOutput caps the
// decompressed size, so untrusted input cannot exhaust memory.
std::optional<QByteArray> gzipCompress(const QByteArray &data);
std::optional<QByteArray> gzipDecompress(const QByteArray &data, qint64 maxOutput = qint64(1) << 32);
bool isGzip(const QByteArray &data);

// AES-256-CBC with PKCS#7 padding. key: 32 bytes; iv: 16 bytes (all zero when empty).
std::optional<QByteArray> aes256Encrypt(const QByteArray &data, const QByteArray &key,
                                        const QByteArray &iv = {});
std::optional<QByteArray> aes256Decrypt(const QByteArray &data, const QByteArray &key,
                                        const QByteArray &iv = {});

QByteArray sha256(const QByteArray &data);
// Streams the file, so files of any size (64-bit lengths) are digested. None when unreadable.
std::optional<QByteArray> sha256OfFile(const QString &path);

// RSA PKCS#1 v1.5 signature over the SHA-256 digest of data; publicKeyPem in PEM form
// (SubjectPublicKeyInfo or PKCS#1).
bool verifyRsaSha256(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKeyPem);

QByteArray base64Encode(const QByteArray &data);
// Refuses text that is not Base64 (line breaks and spaces are ignored).
std::optional<QByteArray> base64Decode(const QByteArray &text);

// A random (version 4) UUID in upper-case canonical text, as the platform writes them.
QString randomUuidString();

} // namespace crypto
