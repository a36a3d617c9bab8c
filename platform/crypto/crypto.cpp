/*
 * Wraps zlib and OpenSSL for data held whole in memory; only the file digest reads its input in
 * pieces. Each call makes its own context and frees it before returning, so calls share no state.
 * Both AES directions run through one helper that takes a flag. Decompression checks the two
 * leading bytes first, then sizes its buffer from the stream's trailer and lets inflate judge the
 * rest. Signature checking turns either PEM form into one key object before it verifies.
 */
#include "crypto.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <limits>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <zlib.h>

namespace {

constexpr int kGzipWindowBits = 31; // 15 + 16: gzip wrapper only
// The most deflate makes of one input byte.
constexpr qint64 kDeflateMaxRatio = 1032;

// These deleters let unique_ptr free the OpenSSL objects on each early return.
struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
struct PkeyFree
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct BioFree
{
    void operator()(BIO *b) const { BIO_free(b); }
};

// Runs the cipher in either direction. Encrypting empty data gives one block of padding;
// decrypting empty data fails in the final step, because there is no padding block to check.
std::optional<QByteArray> aes(const QByteArray &data, const QByteArray &key, const QByteArray &iv,
                              bool encrypt)
{
    if (key.size() != 32 || (!iv.isEmpty() && iv.size() != 16))
        return std::nullopt;
    const QByteArray ivBytes = iv.isEmpty() ? QByteArray(16, '\0') : iv;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = reinterpret_cast<const unsigned char *>(ivBytes.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Larger than either direction needs, since padding adds at most 16 bytes: 1000 bytes encrypt
    // to 1008 and the buffer has 1032. The real length is set at the end from the two counts.
    QByteArray out(data.size() + 32, Qt::Uninitialized);
    int len1 = 0;
    int len2 = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &len1, reinterpret_cast<const unsigned char *>(data.constData()),
                         int(data.size())) != 1)
        return std::nullopt;
    if (EVP_CipherFinal_ex(ctx.get(), o + len1, &len2) != 1)
        return std::nullopt; // wrong key or damaged data: the padding does not check
    out.resize(len1 + len2);
    return out;
}

} // namespace

namespace crypto {

// True means only that the data starts like gzip; a damaged or cut stream passes here and fails in
// inflate.
bool isGzip(const QByteArray &data)
{
    return data.size() >= 2 && uchar(data[0]) == 0x1f && uchar(data[1]) == 0x8b;
}

std::optional<QByteArray> gzipCompress(const QByteArray &data)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    QByteArray out;
    // The bound depends on the settings in the stream state, so it is asked for after
    // deflateInit2. With this much room a single deflate call can finish the stream, and any
    // result but Z_STREAM_END is a failure.
    out.resize(qsizetype(deflateBound(&zs, uLong(data.size()))) + 32);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const qsizetype produced = qsizetype(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    out.resize(produced);
    return out;
}

std::optional<QByteArray> gzipDecompress(const QByteArray &data, qint64 maxOutput)
{
    // A cap of 0 is valid and admits only a stream that unpacks to nothing.
    if (!isGzip(data) || maxOutput < 0)
        return std::nullopt;
    z_stream zs{};
    if (inflateInit2(&zs, kGzipWindowBits) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    // The output is made whole at the size the stream's trailer gives (modulo 4 GiB), which the
    // inflate checks at the end, instead of grown piece by piece. The figure is taken only up to
    // what deflate can reach from this input and one byte past the cap, so that a stream running
    // past the cap is seen; a larger output grows.
    const qint64 limit = maxOutput + 1;
    // The last four bytes of a gzip stream hold the unpacked length, low byte first.
    const quint32 stated =
        data.size() >= 4 ? qFromLittleEndian<quint32>(data.constData() + data.size() - 4) : 0;
    const qint64 reachable = qint64(data.size()) * kDeflateMaxRatio + 64;
    QByteArray out;
    // The extra byte lets a correct stream finish without growing: 6000 stated bytes get a buffer
    // of 6001. A trailer claiming 4294967295 on a 1000-byte input gets 1032064 bytes, not 4 GiB.
    // The smallest result is 1, so inflate has room on the first pass.
    out.resize(qsizetype(std::min({qint64(stated) + 1, reachable, limit})));
    qint64 produced = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (produced == out.size()) {
            if (produced >= limit) {
                inflateEnd(&zs); // past the cap
                return std::nullopt;
            }
            // Doubles, but to no less than 64 KiB and no more than the limit: a buffer of 1 byte
            // becomes 65536, then 131072.
            out.resize(qsizetype(std::min(std::max(produced * 2, qint64(64 * 1024)), limit)));
        }
        // zlib counts the room in 32 bits, so a larger buffer is filled over several calls.
        const qint64 room = std::min(qint64(out.size()) - produced, qint64(std::numeric_limits<uInt>::max()));
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        zs.avail_out = uInt(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR ends here too: inflate returns it when it can make no progress, as when the
        // input ran out before the stream's end.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            return std::nullopt;
        }
        const qint64 got = room - qint64(zs.avail_out);
        produced += got;
        // The buffer may reach one byte past the cap, which is how an excess shows: with a cap of
        // 1000, a count of 1001 is refused and exactly 1000 is allowed.
        if (produced > maxOutput || (rc == Z_OK && got == 0 && zs.avail_in == 0)) {
            inflateEnd(&zs); // past the cap, or a truncated stream
            return std::nullopt;
        }
    }
    inflateEnd(&zs);
    out.resize(qsizetype(produced));
    return out;
}

std::optional<QByteArray> aes256Encrypt(const QByteArray &data, const QByteArray &key, const QByteArray &iv)
{
    return aes(data, key, iv, true);
}

std::optional<QByteArray> aes256Decrypt(const QByteArray &data, const QByteArray &key, const QByteArray &iv)
{
    return aes(data, key, iv, false);
}

QByteArray sha256(const QByteArray &data)
{
    unsigned char md[32];
    unsigned int len = 0;
    EVP_Digest(data.constData(), size_t(data.size()), md, &len, EVP_sha256(), nullptr);
    return QByteArray(reinterpret_cast<const char *>(md), int(len));
}

std::optional<QByteArray> sha256OfFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    // One buffer of 1 MiB is used again for each read, so memory use does not grow with the file.
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buf.data(), buf.size());
        // A read error gives none, not the digest of the part read so far.
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        EVP_DigestUpdate(ctx.get(), buf.constData(), size_t(n));
    }
    unsigned char md[32];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), md, &len);
    return QByteArray(reinterpret_cast<const char *>(md), int(len));
}

// A bad key, a key of another kind and a signature that does not match all give the same false.
bool verifyRsaSha256(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKeyPem)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())));
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key) {
        // The first attempt has consumed the old BIO, so the second PEM form is read from a new
        // one over the same bytes.
        bio.reset(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())));
        RSA *rsa = PEM_read_bio_RSAPublicKey(bio.get(), nullptr, nullptr, nullptr);
        if (!rsa)
            return false;
        key.reset(EVP_PKEY_new());
        // Once assigned, the RSA object belongs to the key and is freed with it; only when that
        // fails must it be freed here.
        if (!key || EVP_PKEY_assign_RSA(key.get(), rsa) != 1) {
            RSA_free(rsa);
            return false;
        }
    }
    // The first PEM form can also hold other kinds of key, for which the RSA padding set below has
    // no meaning.
    if (EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Belongs to the digest context, so it is not freed separately.
    EVP_PKEY_CTX *pctx = nullptr;
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pctx, EVP_sha256(), nullptr, key.get()) != 1)
        return false;
    if (EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1)
        return false;
    // The result is 1 for a match, 0 for a mismatch and may be negative on an error; a plain truth
    // test would accept the negative ones.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(data.constData()),
                            size_t(data.size())) == 1;
}

QByteArray base64Encode(const QByteArray &data)
{
    return data.toBase64();
}

std::optional<QByteArray> base64Decode(const QByteArray &text)
{
    QByteArray clean;
    clean.reserve(text.size());
    for (char c : text) {
        // Taken out first because the strict decoder refuses white space: "aGVs\nbG8=" becomes
        // "aGVsbG8=" and decodes to "hello".
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t')
            continue;
        clean.append(c);
    }
    auto result = QByteArray::fromBase64Encoding(clean, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

QString randomUuidString()
{
    unsigned char b[16];
    // Without random bytes the result is an empty string, not a predictable identifier.
    if (RAND_bytes(b, sizeof b) != 1)
        return {};
    // Each mask keeps the random low bits and sets the fixed high ones: 0xAB becomes 0x4B here,
    // and 0xFF becomes 0xBF in byte 8.
    b[6] = (b[6] & 0x0f) | 0x40; // version 4
    b[8] = (b[8] & 0x3f) | 0x80; // RFC 4122 variant
    const QByteArray hex = QByteArray(reinterpret_cast<const char *>(b), 16).toHex().toUpper();
    return QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' +
                               hex.mid(16, 4) + '-' + hex.mid(20));
}

} // namespace crypto
