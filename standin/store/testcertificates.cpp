/*
 * Builds a small certificate chain in memory with OpenSSL: a self-signed authority first, then two
 * server certificates signed with its key. The work runs once, on the first call of shared(), and
 * later callers get the same pointer. A step that fails turns the whole result into null, so
 * callers test one pointer and need not look at its parts.
 */
#include "testcertificates.h"

#include <mutex>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace testcertificates {

namespace {

EVP_PKEY *makeKey()
{
    return EVP_EC_gen("P-256");
}

// The value is text in OpenSSL's configuration syntax, such as "critical,CA:TRUE". The context
// names issuer and subject because some values are computed from them: "hash" digests the
// subject's public key, which must therefore be set before.
bool addExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    // X509_add_ext stores a copy (-1 appends it), so the extension made here is freed whether or
    // not that worked.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// Without an issuer the certificate signs itself with its own key. altNames is read for server
// certificates alone and must not be null there.
X509 *makeCertificate(EVP_PKEY *key, const char *commonName, long serial, X509 *issuer, EVP_PKEY *issuerKey,
                      bool authority, const char *altNames)
{
    X509 *certificate = X509_new();
    if (!certificate)
        return nullptr;
    // Version numbers count from zero, so 2 means X.509 v3, which extensions require. Validity
    // starts an hour back, to allow for clocks that differ a little, and ends in seven days. After
    // a failure the && chain skips the remaining steps.
    bool ok = X509_set_version(certificate, 2) == 1 &&
              ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial) == 1 &&
              X509_gmtime_adj(X509_getm_notBefore(certificate), -3600) &&
              X509_gmtime_adj(X509_getm_notAfter(certificate), 7L * 24 * 3600) &&
              X509_set_pubkey(certificate, key) == 1;
    X509_NAME *name = X509_get_subject_name(certificate);
    ok =
        ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                         reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0) == 1;
    // For a self-signed certificate the issuer name is its own subject name, so the subject has to
    // be filled in first.
    X509 *signer = issuer ? issuer : certificate;
    ok = ok && X509_set_issuer_name(certificate, X509_get_subject_name(signer)) == 1;
    if (authority) {
        ok = ok && addExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE") &&
             addExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
             addExtension(certificate, signer, NID_subject_key_identifier, "hash");
    } else {
        ok = ok && addExtension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(certificate, signer, NID_key_usage, "critical,digitalSignature") &&
             addExtension(certificate, signer, NID_ext_key_usage, "serverAuth") &&
             addExtension(certificate, signer, NID_subject_alt_name, altNames);
    }
    // Signing comes last because the signature covers the fields and extensions above. X509_sign
    // returns the signature's length, hence the test for more than zero.
    ok = ok && X509_sign(certificate, issuerKey ? issuerKey : key, EVP_sha256()) > 0;
    if (!ok) {
        X509_free(certificate);
        return nullptr;
    }
    return certificate;
}

std::string pem(X509 *certificate)
{
    BIO *bio = BIO_new(BIO_s_mem());
    std::string text;
    if (bio && PEM_write_bio_X509(bio, certificate) == 1) {
        char *data = nullptr;
        // The data pointer belongs to the BIO, so the text is copied out before BIO_free.
        const long length = BIO_get_mem_data(bio, &data);
        text.assign(data, std::size_t(length));
    }
    BIO_free(bio);
    return text;
}

Set *make()
{
    auto *set = new Set;
    set->authority.key = makeKey();
    set->loopback.key = makeKey();
    set->wrongName.key = makeKey();
    if (!set->authority.key || !set->loopback.key || !set->wrongName.key)
        return nullptr;
    // The authority comes before the server certificates, which need its subject name and key.
    set->authority.certificate = makeCertificate(set->authority.key, "Tintora Test Store Authority", 1,
                                                 nullptr, nullptr, true, nullptr);
    if (!set->authority.certificate)
        return nullptr;
    set->loopback.certificate = makeCertificate(set->loopback.key, "127.0.0.1", 2, set->authority.certificate,
                                                set->authority.key, false, "IP:127.0.0.1,DNS:localhost");
    set->wrongName.certificate =
        makeCertificate(set->wrongName.key, "store.invalid", 3, set->authority.certificate,
                        set->authority.key, false, "DNS:store.invalid");
    if (!set->loopback.certificate || !set->wrongName.certificate)
        return nullptr;
    set->authorityPem = pem(set->authority.certificate);
    return set->authorityPem.empty() ? nullptr : set;
}

} // namespace

const Set *shared()
{
    static std::once_flag once;
    static const Set *set = nullptr;
    // A null result is kept as well: a failed first attempt is not repeated in this process.
    std::call_once(once, [] { set = make(); });
    return set;
}

} // namespace testcertificates
