// An enciphered theme: deciphered, unpacked within the theme size cap and read as JSON. The key is
// this driver's own (the seeds are enciphered with it), not the application's.
#include "crypto/crypto.h"
#include "foundation/json.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray key = QByteArray("tintora-fuzz-key").append(QByteArray(16, '\0'));
    const std::optional<QByteArray> plain = crypto::aes256Decrypt(fuzzinput::bytes(data, size), key);
    if (!plain)
        return 0;
    if (const std::optional<QByteArray> text = crypto::gzipDecompress(*plain, qint64(64) << 20))
        json::parse(*text);
    return 0;
}
