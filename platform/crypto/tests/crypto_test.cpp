/*
 * Checks the transforms by round trips, against known digests and ciphertext, and with input that
 * must be refused. The RSA test makes its keys and signatures with OpenSSL directly, because the
 * module only verifies. Keys are generated afresh on each run, so those checks compare outcomes
 * and not fixed bytes.
 */
#include "crypto/crypto.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

TEST(Gzip, roundTripsAndWritesTheGzipWrapper)
{
    const QByteArray text = QByteArray("theme ").repeated(1000);
    const auto packed = crypto::gzipCompress(text);
    ASSERT_TRUE(packed);
    EXPECT_TRUE(crypto::isGzip(*packed));
    EXPECT_LT(packed->size(), text.size());
    EXPECT_EQ(crypto::gzipDecompress(*packed), text);
    // Empty data still packs to a complete gzip stream, and unpacks to an empty array, not to
    // none.
    EXPECT_EQ(crypto::gzipDecompress(*crypto::gzipCompress(QByteArray())), QByteArray());
}

TEST(Gzip, refusesOtherStreamsTruncationAndOversizedOutput)
{
    const QByteArray text(1 << 20, 'a');
    const QByteArray packed = *crypto::gzipCompress(text);
    EXPECT_FALSE(crypto::gzipDecompress(QByteArray("plain text")));
    EXPECT_FALSE(crypto::gzipDecompress(qCompress(text))); // a zlib stream is not gzip
    // Half the stream keeps its header, so the refusal comes from inflate running out of input and
    // not from the check of the leading bytes.
    EXPECT_FALSE(crypto::gzipDecompress(packed.left(packed.size() / 2)));
    QByteArray damaged = packed;
    // The middle lies well past the header, so this damages the compressed data.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    EXPECT_FALSE(crypto::gzipDecompress(damaged));
    EXPECT_FALSE(crypto::gzipDecompress(packed, 1000));           // a small file that inflates past the cap
    EXPECT_EQ(crypto::gzipDecompress(packed, text.size()), text); // the cap itself is allowed
    EXPECT_FALSE(crypto::gzipDecompress(packed, text.size() - 1));
    // The trailer's size sizes the output; one that misstates it is refused, whichever way it errs.
    for (const quint32 stated :
         {quint32(0), quint32(text.size() - 1), quint32(text.size() + 1), ~quint32(0)}) {
        QByteArray misstated = packed;
        // The last four bytes hold the length. A stated 0 starts with a one-byte buffer that has
        // to grow; the largest value is held down by what the input can reach. Inflate compares
        // the length with what it wrote and refuses all four.
        qToLittleEndian(stated, misstated.data() + misstated.size() - 4);
        EXPECT_FALSE(crypto::gzipDecompress(misstated)) << stated;
    }
}

TEST(Aes256, roundTripsAndRefusesAWrongKey)
{
    const QByteArray key(32, 'k'), other(32, 'o');
    // The lengths are nothing, less than a block, exactly one block and many blocks; they encrypt
    // to 16, 16, 32 and 1008 bytes.
    for (const QByteArray &plain :
         {QByteArray(), QByteArray("x"), QByteArray(16, 'y'), QByteArray(1000, 'z')}) {
        const auto enc = crypto::aes256Encrypt(plain, key);
        ASSERT_TRUE(enc);
        EXPECT_EQ(enc->size() % 16, 0);
        EXPECT_GT(enc->size(), plain.size()); // PKCS#7 always pads
        EXPECT_EQ(crypto::aes256Decrypt(*enc, key), plain);
        // The padding left by a wrong key can check by chance, about once in 256 keys, so other
        // plaintext is accepted as well as none.
        const auto wrong = crypto::aes256Decrypt(*enc, other);
        EXPECT_TRUE(!wrong || *wrong != plain);
    }
    EXPECT_FALSE(crypto::aes256Encrypt("x", QByteArray(16, 'k'))); // only 256-bit keys
    // 15 bytes are not a whole block, so the final step fails whatever the key.
    EXPECT_FALSE(crypto::aes256Decrypt(QByteArray(15, 'x'), key));
}

TEST(Aes256, matchesAKnownVector)
{
    // NIST SP 800-38A F.2.5, first block (the padding block follows).
    const QByteArray key =
        QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const QByteArray iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain = QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172a");
    const auto enc = crypto::aes256Encrypt(plain, key, iv);
    ASSERT_TRUE(enc);
    // The result is 32 bytes long; only the first block is in the vector.
    EXPECT_EQ(enc->left(16).toHex(), QByteArray("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
}

TEST(Sha256, ofDataAndOfAFile)
{
    EXPECT_EQ(crypto::sha256("abc").toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    QTemporaryDir dir;
    QFile f(dir.filePath("big"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 3000007 bytes fill the 1 MiB buffer twice and leave 902855 for a third read.
    const QByteArray chunk(3 * 1000 * 1000 + 7, 'q'); // more than one read buffer
    f.write(chunk);
    // Closing writes out what is still buffered, so the digest sees the whole file.
    f.close();
    EXPECT_EQ(crypto::sha256OfFile(f.fileName()), crypto::sha256(chunk));
    EXPECT_FALSE(crypto::sha256OfFile(dir.filePath("missing")));
}

namespace {

// The key signs, and its public half in PEM form goes to the code under test.
struct KeyPair
{
    QByteArray publicPem;
    // Shared, so a copied pair stays valid and the last copy frees the key.
    std::shared_ptr<EVP_PKEY> key;
};

KeyPair makeKey()
{
    EVP_PKEY *raw = EVP_RSA_gen(2048);
    std::shared_ptr<EVP_PKEY> key(raw, EVP_PKEY_free);
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, raw);
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    // The pointer leads into the BIO's own memory, so the bytes are copied before the BIO is
    // freed.
    KeyPair pair{QByteArray(data, int(len)), key};
    BIO_free(bio);
    return pair;
}

QByteArray sign(const KeyPair &pair, const QByteArray &data)
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, pair.key.get());
    size_t len = 0;
    // With no buffer given, this call only reports the largest possible length; the second call
    // signs and sets the length actually used.
    EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char *>(data.constData()),
                   size_t(data.size()));
    QByteArray sig(qsizetype(len), '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &len,
                   reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    EVP_MD_CTX_free(ctx);
    sig.resize(qsizetype(len));
    return sig;
}

} // namespace

TEST(RsaSignature, acceptsTheSignerAndRefusesAnythingElse)
{
    const KeyPair signer = makeKey(), stranger = makeKey();
    const QByteArray manifest("{\"files\": []}");
    const QByteArray sig = sign(signer, manifest);
    EXPECT_TRUE(crypto::verifyRsaSha256(manifest, sig, signer.publicPem));
    EXPECT_FALSE(crypto::verifyRsaSha256(manifest + " ", sig, signer.publicPem));
    EXPECT_FALSE(crypto::verifyRsaSha256(manifest, sig, stranger.publicPem));
    QByteArray flipped = sig;
    // One changed bit, with the length kept, so the refusal comes from the signature check itself.
    flipped[5] = char(flipped[5] ^ 1);
    EXPECT_FALSE(crypto::verifyRsaSha256(manifest, flipped, signer.publicPem));
    // Neither PEM reader finds a key in this text.
    EXPECT_FALSE(crypto::verifyRsaSha256(manifest, sig, "not a key"));
}

TEST(Base64AndUuid, decodeRefusesGarbageAndUuidsAreVersion4)
{
    EXPECT_EQ(crypto::base64Decode(crypto::base64Encode("hello\0world")), QByteArray("hello\0world"));
    EXPECT_EQ(crypto::base64Decode("aGVs\nbG8="), QByteArray("hello"));
    EXPECT_FALSE(crypto::base64Decode("@@@@"));
    const QString a = crypto::randomUuidString(), b = crypto::randomUuidString();
    EXPECT_NE(a, b);
    // The fixed 4 is the version digit; the fourth group starts with 8, 9, A or B because its top
    // two bits are always 10.
    static const QRegularExpression form(
        "^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
}
