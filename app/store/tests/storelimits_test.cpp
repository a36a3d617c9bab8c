// What the store may send is bounded: replies that stream without end or announce too much are cut
// off, lists longer than any the store shows are refused, images are refused by their declared
// dimensions before decoding and kept within a memory budget, and a redirect never carries the
// identity or the token to another server.
#include "foundation/dispatch.h"
#include "storefixture.h"
#include "storeimagecache.h"
#include "testsupport/testisolation.h"
#include "utility.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const int kReset = testsupport::addTestReset([] {
    StoreAPI::shared().resetForTesting();
    StoreAPI::setLoopbackHttpAllowedForTesting(false);
    StoreImageCache::setDecodeObserverForTesting({});
});

const StoreAPIError kTooLarge = StoreAPIError::replyTooLarge();

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

QByteArray chunk(const QByteArray &type, const QByteArray &data)
{
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A PNG of a few dozen bytes whose header declares width x height: decoded, it would take
// width x height x 3 bytes.
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    const QByteArray header = bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", qCompress(QByteArray(4, '\0')).mid(4)) + chunk("IEND", {});
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// The type is one the server does not compress: an endless body of a compressible type would keep
// the server compressing without sending.
TestStore::Fault endless(QByteArray body, QByteArray contentType = "application/octet-stream")
{
    TestStore::Fault fault;
    fault.endless = true;
    fault.body = std::move(body);
    fault.contentType = std::move(contentType);
    return fault;
}

QByteArray purchases(int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("T%1").arg(i)},
                                 {QStringLiteral("vendor"), QStringLiteral("V")},
                                 {QStringLiteral("source"), QStringLiteral("order")},
                                 {QStringLiteral("downloadable"), true},
                                 {QStringLiteral("theme_id"), i},
                                 {QStringLiteral("purchased_at"), QStringLiteral("2026-01-01")}});
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact);
}

void waitFor(const std::function<bool()> &done, std::source_location where = std::source_location::current())
{
    storetest::waitUntil(done, where);
}

std::optional<QImage> imageOf(StoreImageCache &cache, const QUrl &url)
{
    std::optional<std::optional<QImage>> result;
    cache.image(url, [&](std::optional<QImage> image) { result = image; });
    waitFor([&] { return result.has_value(); });
    return *result;
}

} // namespace

// Every kind of reply, streamed without end by the server: each request ends with the too-large
// error instead of holding the stream in memory, and a download writes nothing.
TEST_F(StoreAPITest, endlessReplies_areCutOffForEveryKindOfReply)
{
    ownTheme(1);
    const QString themeFile =
        Utility::sharedInstance().getStoreThemeFolderPath() + QStringLiteral("/Dusk.qorvt");
    struct Row
    {
        const char *name;
        QString path; // empty: the token endpoint
        TestStore::Fault fault;
        std::function<StoreResult<StoreNothing>()> run;
    };
    const auto wait = [](auto &outcome) -> StoreResult<StoreNothing> {
        const auto &result = outcome.wait();
        return result.ok() ? StoreResult<StoreNothing>(StoreNothing())
                           : StoreResult<StoreNothing>(result.error());
    };
    const Row rows[] = {
        {"catalogue", QStringLiteral("catalog.php"), endless(R"({"items":[)"),
         [&] {
             std::optional<StoreResult<StoreCatalogPage>> page;
             api().get(*StoreAPI::usableURL(StoreAPI::requestURLText("catalog.php?page=1")),
                       [&](StoreReplyOutcome outcome) {
                           page = StoreAPI::decodeResponse<StoreCatalogPage>(outcome);
                       });
             waitFor([&] { return page.has_value(); });
             return page->ok() ? StoreResult<StoreNothing>(StoreNothing())
                               : StoreResult<StoreNothing>(page->error());
         }},
        {"theme detail", QStringLiteral("theme.php"), endless("{\"description\":\"" + QByteArray(1000, 'x')),
         [&] {
             Outcome<StoreThemeDetail> outcome;
             api().fetchTheme(1, outcome.completion());
             return wait(outcome);
         }},
        {"purchases", QStringLiteral("purchases.php"), endless(" "),
         [&] {
             Outcome<QList<StorePurchase>> outcome;
             api().fetchPurchases(outcome.completion());
             return wait(outcome);
         }},
        {"checkout form", QStringLiteral("checkout.php"), endless(" "),
         [&] {
             Outcome<StoreAPI::CheckoutStarted> outcome;
             api().createCheckout({1}, outcome.completion());
             return wait(outcome);
         }},
        {"download", QStringLiteral("download.php"),
         endless(QByteArray("\x1f\x8b", 2) + QByteArray(4096, 'z')),
         [&] {
             Outcome<QString> outcome;
             api().downloadTheme(1, QStringLiteral("Dusk"), outcome.completion());
             return wait(outcome);
         }},
        {"token", QString(), endless(R"({"token":")"),
         [&] {
             Outcome<VendorStatus> outcome;
             api().fetchVendorStatus(outcome.completion());
             return wait(outcome);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        api().resetForTesting();
        if (row.path.isEmpty())
            store.setTokenFault(row.fault);
        else
            store.setFault(row.path, row.fault);
        const StoreResult<StoreNothing> result = row.run();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), kTooLarge);
        EXPECT_EQ(result.error().localizedDescription(),
                  QStringLiteral("The Theme Store sent a reply too large."));
        if (row.path.isEmpty())
            store.setTokenMode(TestStore::TokenMode::Issue);
        else
            store.clearFault(row.path);
    }
    EXPECT_FALSE(QFile::exists(themeFile));
}

// A whole reply past the limit is refused (its announced length alone decides), one just within it
// decodes; a list longer than any the store shows is refused even in a small reply.
TEST_F(StoreAPITest, repliesPastTheByteOrListLimit_areRefusedAsTooLarge)
{
    const QByteArray fits = purchases(StoreAPI::kMaxListItems);
    ASSERT_LT(fits.size(), StoreAPI::kMaxReplyBytes);
    QByteArray padded = fits;
    padded.insert(1, "\"pad\":\"" + QByteArray(StoreAPI::kMaxReplyBytes - fits.size() - 9, 'p') + "\",");
    ASSERT_EQ(padded.size(), StoreAPI::kMaxReplyBytes);
    struct Row
    {
        const char *name;
        QByteArray body;
        std::optional<qsizetype> items; // none: refused as too large
    };
    const Row rows[] = {
        {"as many items as shown", fits, StoreAPI::kMaxListItems},
        {"one item more", purchases(StoreAPI::kMaxListItems + 1), std::nullopt},
        {"exactly the byte limit", padded, StoreAPI::kMaxListItems},
        {"one byte past it", padded + ' ', std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestStore::Fault fault;
        fault.body = row.body;
        fault.contentType = "application/octet-stream"; // sent as is: no compression blurs the size
        store.setFault(QStringLiteral("purchases.php"), fault);
        Outcome<QList<StorePurchase>> outcome;
        api().fetchPurchases(outcome.completion());
        const StoreResult<QList<StorePurchase>> &result = outcome.wait();
        if (row.items) {
            ASSERT_TRUE(result.ok()) << result.error().localizedDescription().toStdString();
            EXPECT_EQ(result.value().size(), *row.items);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), kTooLarge);
        }
    }
}

// Requests that carry the store identity (the token request) or the token in their body (a form
// POST) follow no redirect to another server: the redirect fails the request and the other server
// never sees them.
TEST_F(StoreAPITest, redirectsOfIdentityAndTokenRequests_neverLeaveTheirServer)
{
    const QString tokenOrigin = QUrl(store.tokenUrl()).adjusted(QUrl::RemovePath).toString();
    const auto redirect = [](const QString &to) {
        TestStore::Fault fault;
        fault.status = 307;
        fault.headers = {{"Location", to.toUtf8()}};
        fault.contentType = "text/html";
        return fault;
    };
    struct Row
    {
        const char *name;
        std::function<void()> install;
        std::function<StoreAPIError()> run;
        std::function<bool(const TestStore::Request &)> reachedElsewhere;
    };
    const Row rows[] = {
        {"the token request, sent to the store's API server",
         [&] { store.setTokenFault(redirect(store.baseUrl() + QStringLiteral("/echo.php"))); },
         [&] {
             Outcome<QList<StorePurchase>> outcome;
             api().fetchPurchases(outcome.completion());
             return outcome.wait().error();
         },
         [](const TestStore::Request &r) {
             return !r.tokenEndpoint && !r.header("X-Store-Identity").isEmpty();
         }},
        {"a checkout form, sent to the token server",
         [&] { store.setFault(QStringLiteral("checkout.php"), redirect(tokenOrigin + "/store_token.php")); },
         [&] {
             Outcome<StoreAPI::CheckoutStarted> outcome;
             api().createCheckout({1, 2}, outcome.completion());
             return outcome.wait().error();
         },
         [](const TestStore::Request &r) {
             return r.tokenEndpoint && r.method == "POST";
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        api().resetForTesting();
        store.setTokenMode(TestStore::TokenMode::Issue);
        store.clearFault(QStringLiteral("checkout.php"));
        row.install();
        store.clearRecords();
        const StoreAPIError error = row.run();
        EXPECT_EQ(error.kind(), StoreAPIError::Kind::transport);
        for (const TestStore::Request &request : store.requests())
            EXPECT_FALSE(row.reachedElsewhere(request)) << request.requestLine.constData();
    }
}

// A file of a few dozen bytes can declare an image of gigabytes: it is refused by its header alone,
// through the cache too, where it leaves no file. Within the limits, an image larger than any the
// store shows is decoded at the largest shown size.
TEST(StoreImageLimits, declaredDimensions_decideBeforeDecoding)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        std::optional<QSize> decoded;
    };
    const Row rows[] = {
        {"30000 x 30000 declared", pngDeclaring(30000, 30000), std::nullopt},
        {"one side past the limit", pngDeclaring(StoreImageCache::kMaxDeclaredSide + 1, 10), std::nullopt},
        {"too many pixels", pngDeclaring(8000, 8000), std::nullopt},
        {"no image", QByteArray("<html>Not found</html>"), std::nullopt},
        {"a screenshot", encoded(QImage(1280, 720, QImage::Format_RGB32), "jpeg"), QSize(1280, 720)},
        {"larger than shown", encoded(QImage(4800, 1200, QImage::Format_RGB32), "jpeg"), QSize(3840, 960)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QImage> image = StoreImageCache::decode(row.bytes);
        ASSERT_EQ(image.has_value(), row.decoded.has_value());
        if (image) {
            EXPECT_EQ(image->size(), *row.decoded);
        }
    }
}

// The store serves its images as WebP and JPEG: the bytes of any other format the machine reads,
// written by Qt or by hand (SVG and GIF, which Qt does not write), are no store image, so no other
// reader ever sees a download.
TEST(StoreImageLimits, decode_takesOnlyTheFormsTheStoreServes)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    struct Sample
    {
        QByteArray format;
        QByteArray bytes;
    };
    std::vector<Sample> samples;
    for (const QByteArray &format : QImageWriter::supportedImageFormats())
        samples.push_back({format, encoded(image, format.constData())});
    samples.push_back({"svg", "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                              "<rect width='16' height='16' fill='red'/></svg>"});
    samples.push_back({"gif", QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                                         "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                                         35)});
    QSet<QByteArray> refused;
    for (const Sample &sample : samples) {
        SCOPED_TRACE(sample.format.constData());
        if (QImage::fromData(sample.bytes).isNull())
            continue; // a format the machine writes but does not read back
        const bool served = sample.format == "jpeg" || sample.format == "jpg" || sample.format == "webp";
        EXPECT_EQ(StoreImageCache::decode(sample.bytes).has_value(), served);
        if (!served)
            refused.insert(sample.format);
    }
    for (const char *format : {"png", "bmp", "tiff", "svg", "gif"})
        EXPECT_TRUE(refused.contains(format)) << format << " was not tried";
}

class StoreImageLimitsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(teststore::trustAuthority());
        ASSERT_TRUE(store.start());
    }

    static QString diskFile(const QUrl &url)
    {
        return StoreImageCache::diskFolder() + QLatin1Char('/') + StoreImageCache::diskFileName(url);
    }

    TestStore store;
};

TEST_F(StoreImageLimitsTest, hugeEndlessOrOversizedImages_giveNoImageAndNoFile)
{
    struct Row
    {
        const char *name;
        TestStore::Fault fault;
    };
    TestStore::Fault bomb;
    bomb.body = pngDeclaring(20000, 20000);
    bomb.contentType = "image/png";
    TestStore::Fault oversized;
    oversized.body = QByteArray(StoreImageCache::kMaxImageBytes + 1, '\xff');
    oversized.contentType = "image/jpeg";
    const Row rows[] = {
        {"declares 20000 x 20000", bomb},
        {"endless", endless(QByteArray(4096, '\xff'), "image/jpeg")},
        {"past the byte limit", oversized},
    };
    StoreImageCache cache;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QStringLiteral("/images/1/%1.png").arg(QLatin1String(row.name).size());
        store.setFault(path, row.fault);
        const QUrl url(store.origin() + path);
        EXPECT_FALSE(imageOf(cache, url).has_value());
        EXPECT_FALSE(QFile::exists(diskFile(url)));
    }
    EXPECT_EQ(cache.memoryBytes(), 0);
}

// The memory holds decoded bytes within its budget: a thumbnail of 320 x 180 takes 230,400 bytes,
// so a budget of 500,000 keeps two; an image larger than the budget is handed on but not kept, and
// comes back from the disk, never the network, when asked again.
TEST_F(StoreImageLimitsTest, memoryKeepsDecodedBytesWithinItsBudget)
{
    constexpr qsizetype kThumbBytes = 320 * 180 * 4;
    StoreImageCache cache(500000);
    for (int id = 1; id <= 3; ++id) {
        ASSERT_TRUE(imageOf(cache, QUrl(store.imageUrl(id, QStringLiteral("thumb.jpg")))).has_value());
        EXPECT_EQ(cache.memoryBytes(), std::min(id, 2) * kThumbBytes);
    }
    const QUrl full(store.imageUrl(1, QStringLiteral("full.jpg"))); // 1280 x 720: 3,686,400 bytes
    ASSERT_TRUE(imageOf(cache, full).has_value());
    EXPECT_EQ(cache.memoryBytes(), 2 * kThumbBytes);
    ASSERT_TRUE(imageOf(cache, full).has_value());
    EXPECT_EQ(store.count(QStringLiteral("/images/1/full.jpg")), 1);
}

// Files are read and images decoded on the pool, downloaded and cached alike; the main thread only
// hands the result on.
TEST_F(StoreImageLimitsTest, decoding_runsOffTheMainThread)
{
    // An earlier test's cache may still be decoding on the pool: each decode is kept with its bytes,
    // and only this image's are counted.
    struct Seen
    {
        std::mutex mutex;
        std::vector<std::pair<QByteArray, bool>> decodes; // bytes, on the main thread
    };
    const auto seen = std::make_shared<Seen>();
    StoreImageCache::setDecodeObserverForTesting([seen](const QByteArray &bytes) {
        std::lock_guard lock(seen->mutex);
        seen->decodes.emplace_back(bytes, dispatch::isMainThread());
    });
    const QUrl url(store.imageUrl(2, QStringLiteral("full.webp")));
    {
        StoreImageCache cache;
        ASSERT_TRUE(imageOf(cache, url).has_value()); // downloaded
    }
    StoreImageCache later;
    ASSERT_TRUE(imageOf(later, url).has_value()); // from the disk
    EXPECT_EQ(store.count(QStringLiteral("/images/2/full.webp")), 1);
    QFile served(diskFile(url));
    ASSERT_TRUE(served.open(QIODevice::ReadOnly));
    const QByteArray bytes = served.readAll();
    std::lock_guard lock(seen->mutex);
    EXPECT_EQ(std::count_if(seen->decodes.cbegin(), seen->decodes.cend(),
                            [&](const auto &decode) { return decode.first == bytes; }),
              2);
    EXPECT_TRUE(std::none_of(seen->decodes.cbegin(), seen->decodes.cend(),
                             [](const auto &decode) { return decode.second; }));
}
