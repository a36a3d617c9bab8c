/*
 * Makes RSA key pairs, SHA-256 signatures and a self-signed certificate with OpenSSL, entirely in
 * memory. PEM text in byte arrays is what passes between the functions: the private half from
 * makeRsaKeyPair feeds both signing and certificate making, each of which parses it again. No
 * state is kept between calls, and a failed step yields an empty array.
 */
#include "testsigning.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace testsupport {

namespace {

// Returns a copy, because the bytes belong to the BIO and go when it is freed.
QByteArray drain(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

} // namespace

RsaKeyPair makeRsaKeyPair(int bits)
{
    RsaKeyPair pair;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(unsigned(bits)), EVP_PKEY_free);
    if (!key)
        return pair;
    std::unique_ptr<BIO, decltype(&BIO_free)> privateBio(BIO_new(BIO_s_mem()), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> publicBio(BIO_new(BIO_s_mem()), BIO_free);
    // No cipher and no passphrase: the key is written unencrypted, so the functions below can read
    // it back without prompting. Each half of the pair stays empty if its write fails.
    if (PEM_write_bio_PrivateKey(privateBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1)
        pair.privatePem = drain(privateBio.get());
    if (PEM_write_bio_PUBKEY(publicBio.get(), key.get()) == 1)
        pair.publicPem = drain(publicBio.get());
    return pair;
}

QByteArray signRsaSha256(const QByteArray &data, const QByteArray &privatePem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(privatePem.constData(), int(privatePem.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return {};
    size_t size = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    // With no output buffer this call only reports the largest possible size. The second call
    // signs and stores the real length, to which the array is then cut; a 2048-bit key gives 256
    // bytes.
    if (EVP_DigestSign(context.get(), nullptr, &size, bytes, size_t(data.size())) != 1)
        return {};
    QByteArray signature(qsizetype(size), Qt::Uninitialized);
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &size, bytes,
                       size_t(data.size())) != 1)
        return {};
    signature.resize(qsizetype(size));
    return signature;
}

QByteArray makeSelfSignedCertificate(const RsaKeyPair &key)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(
        BIO_new_mem_buf(key.privatePem.constData(), int(key.privatePem.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> privateKey(
        PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    if (!privateKey || !certificate)
        return {};
    X509 *cert = certificate.get();
    // X.509 counts versions from zero, so 2 means version 3, the one that allows the extensions
    // added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago, so a clock slightly behind does not find it not yet valid, until 24
    // hours from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 60 * 60);
    X509_set_pubkey(cert, privateKey.get());
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate requires; the subject
    // must be filled in before this copy.
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate stands as its own issuer here too. The "hash" value below is computed from
    // the subject's public key, so the key has to be set by now.
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    for (const auto &[nid, value] :
         {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
          std::pair{NID_key_usage, "critical,digitalSignature,keyEncipherment,keyCertSign"},
          std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
          std::pair{NID_subject_key_identifier, "hash"}}) {
        X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (!extension)
            return {};
        // Adds a copy at the end of the list, which is why the extension is still freed here.
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Comes last because the signature covers every field and extension set above. The result is
    // the signature's length, 0 on failure.
    if (X509_sign(cert, privateKey.get(), EVP_sha256()) == 0)
        return {};
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    if (PEM_write_bio_X509(out.get(), cert) != 1)
        return {};
    return drain(out.get());
}

} // namespace testsupport
