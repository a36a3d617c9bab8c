/*
 * Runs the image cache against a local test store and tells from outside where an image came from.
 * The store counts requests, so an unchanged count means memory or disk, and an image handed over
 * before the call returns came from memory. A second cache object starts with empty memory but
 * shares the disk folder, which is how a test imitates a new launch. Downloads and disk reads are
 * answered through the event loop, so a test must wait before it looks at their result.
 */
#include "storefixture.h"
#include "storeimagecache.h"
#include "teststore.h"
#include "teststoretrust.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class StoreImageCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(teststore::trustAuthority());
        ASSERT_TRUE(store.start());
    }

    // The default place is taken at the call, so a wait that times out names the test's line and
    // not one in this wrapper.
    static void waitFor(const std::function<bool()> &done,
                        std::source_location where = std::source_location::current())
    {
        storetest::waitUntil(done, where);
    }

    static QString diskFile(const QUrl &url)
    {
        return StoreImageCache::diskFolder() + QLatin1Char('/') + StoreImageCache::diskFileName(url);
    }

    TestStore store;
};

} // namespace

TEST(StoreImageCacheNames, diskFileName_isTheBase64OfTheAddress_withUnderscoresForSlashes)
{
    struct Row
    {
        const char *url;
        const char *name;
    };
    // Fifteen bytes come before the x, so "xa?" is one Base64 group: its last six bits are 63, the
    // slash, which cannot stand in a file name and becomes an underscore. "~~~" ends in 62, a
    // plus, which stays, so this is not the URL-safe alphabet.
    const Row rows[] = {
        {"https://i.test/xa?a", "aHR0cHM6Ly9pLnRlc3QveGE_YQ=="},
        {"https://i.test/~~~", "aHR0cHM6Ly9pLnRlc3Qvfn5+"},
        {"https://img.test/a?b=c", "aHR0cHM6Ly9pbWcudGVzdC9hP2I9Yw=="},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(StoreImageCache::diskFileName(QUrl(QString::fromLatin1(row.url))),
                  QString::fromLatin1(row.name));
    }
}

TEST_F(StoreImageCacheTest, twoRequests_shareOneDownload_andCompleteInCallOrder)
{
    StoreImageCache cache;
    const QUrl url(store.imageUrl(1, QStringLiteral("thumb.jpg")));
    QList<int> order;
    std::optional<QImage> first;
    std::optional<QImage> second;
    cache.image(url, [&](std::optional<QImage> image) {
        order.append(1);
        first = image;
    });
    cache.image(url, [&](std::optional<QImage> image) {
        order.append(2);
        second = image;
    });
    // Both requests are now open, as a reply needs the event loop, which has not run since. Had
    // the first been finished, the count of one below would show caching and not sharing.
    EXPECT_TRUE(order.isEmpty());
    waitFor([&] { return order.size() == 2; });
    EXPECT_EQ(order, (QList<int>{1, 2}));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), QSize(320, 180));
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(store.count(QStringLiteral("/images/1/thumb.jpg")), 1);
    EXPECT_TRUE(QFile::exists(diskFile(url)));

    // From memory, before the call returns.
    bool answered = false;
    cache.image(url, [&](std::optional<QImage> image) { answered = image.has_value(); });
    EXPECT_TRUE(answered);

    // A new cache object (a new launch) finds the file, read and decoded off the main thread.
    StoreImageCache later;
    std::optional<bool> fromDisk;
    later.image(url, [&](std::optional<QImage> image) { fromDisk = image.has_value(); });
    waitFor([&] { return fromDisk.has_value(); });
    EXPECT_TRUE(*fromDisk);
    EXPECT_EQ(store.count(QStringLiteral("/images/1/thumb.jpg")), 1);
}

TEST_F(StoreImageCacheTest, errorPage_givesNothing_andLeavesNoFile)
{
    StoreImageCache cache;
    const QUrl url(store.imageUrl(99, QStringLiteral("thumb.jpg"))); // no such theme: a 404 HTML page
    // The outer optional says that the completion ran, the inner one whether it brought an image.
    // With one level, a failure would look like no answer yet.
    std::optional<std::optional<QImage>> result;
    cache.image(url, [&](std::optional<QImage> image) { result = image; });
    waitFor([&] { return result.has_value(); });
    EXPECT_FALSE(result->has_value());
    EXPECT_FALSE(QFile::exists(diskFile(url)));

    // Not cached: the next request goes to the network again.
    result.reset();
    cache.image(url, [&](std::optional<QImage> image) { result = image; });
    waitFor([&] { return result.has_value(); });
    EXPECT_EQ(store.count(QStringLiteral("/images/99/thumb.jpg")), 2);
}

TEST_F(StoreImageCacheTest, addressTooLongForAFileName_isKeptInMemoryOnly)
{
    // 190 bytes of address give 256 characters of Base64, past the file system's 255.
    QString text = store.imageUrl(2, QStringLiteral("thumb.jpg")) + QStringLiteral("?pad=");
    // 190 bytes make 63 full groups of three and one begun: 64 x 4 = 256 characters, where 189
    // would give 252 and fit. Padding up to a total keeps this exact whatever the length of the
    // store's own address.
    text += QString(190 - text.size(), QLatin1Char('p'));
    const QUrl url(text);
    ASSERT_EQ(url.toString(QUrl::FullyEncoded).toUtf8().size(), 190);
    ASSERT_EQ(StoreImageCache::diskFileName(url).size(), 256);

    StoreImageCache cache;
    std::optional<std::optional<QImage>> result;
    cache.image(url, [&](std::optional<QImage> image) { result = image; });
    waitFor([&] { return result.has_value(); });
    ASSERT_TRUE(result->has_value());
    // Looks at the whole folder, so it needs one in which no earlier test left a file.
    EXPECT_TRUE(QDir(StoreImageCache::diskFolder()).isEmpty());

    bool fromMemory = false;
    cache.image(url, [&](std::optional<QImage> image) { fromMemory = image.has_value(); });
    EXPECT_TRUE(fromMemory);

    StoreImageCache later;
    result.reset();
    later.image(url, [&](std::optional<QImage> image) { result = image; });
    waitFor([&] { return result.has_value(); });
    // With no file to find, the new object had to download again.
    EXPECT_EQ(store.count(QStringLiteral("/images/2/thumb.jpg")), 2);
}

TEST_F(StoreImageCacheTest, imagesDroppedFromMemory_areServedFromDisk)
{
    StoreImageCache cache(2 * 320 * 180 * 4); // decoded bytes of two thumbnails
    const QList<QUrl> urls{QUrl(store.imageUrl(1, QStringLiteral("thumb.jpg"))),
                           QUrl(store.imageUrl(2, QStringLiteral("thumb.jpg"))),
                           QUrl(store.imageUrl(3, QStringLiteral("thumb.jpg")))};
    for (const QUrl &url : urls) { // one after another, so the first is the one used least recently
        bool done = false;
        cache.image(url, [&](std::optional<QImage>) { done = true; });
        waitFor([&] { return done; });
    }

    std::optional<bool> answered;
    // Memory would answer inside this call, so having no answer right after it shows that the
    // third image pushed this one out.
    cache.image(urls.first(), [&](std::optional<QImage> image) { answered = image.has_value(); });
    EXPECT_FALSE(answered.has_value()); // no longer in memory
    waitFor([&] { return answered.has_value(); });
    EXPECT_TRUE(*answered);
    EXPECT_EQ(store.count(QStringLiteral("/images/1/thumb.jpg")), 1);
}

TEST_F(StoreImageCacheTest, addressThatIsNotHttps_givesNoImage_andSendsNothing)
{
    StoreImageCache cache;
    QString plain = store.imageUrl(1, QStringLiteral("thumb.jpg"));
    plain.replace(QStringLiteral("https:"), QStringLiteral("http:"));
    bool called = false;
    // Starts out as an image, so that only a completion bringing nothing can empty it.
    std::optional<QImage> result = QImage(1, 1, QImage::Format_RGB32);
    cache.image(QUrl(plain), [&](std::optional<QImage> image) {
        called = true;
        result = image;
    });
    // There is no wait before this: the refusal must be answered before the call returns.
    EXPECT_TRUE(called);
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST_F(StoreImageCacheTest, webpForm_isServedWhereTheReaderHasIt)
{
    StoreImageCache cache;
    std::optional<std::optional<QImage>> result;
    cache.image(QUrl(store.imageUrl(1, QStringLiteral("full.webp"))),
                [&](std::optional<QImage> image) { result = image; });
    waitFor([&] { return result.has_value(); });
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->size(), QSize(1280, 720));
}
