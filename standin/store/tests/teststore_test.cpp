/*
 * Drives a running store with Qt's network client over TLS and compares both ends: what the client
 * received and what the store recorded. send() blocks in a nested event loop, so a test reads as a
 * plain sequence of requests; the held-request test goes around it, since two replies must be
 * under way together. The test authority has to be trusted before the first connection, which the
 * fixture does in SetUp and the certificate test does for itself.
 */
#include "teststore.h"
#include "teststoretrust.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

namespace {

// The outcome of a finished request. A status of 0 means that no HTTP response arrived, as after a
// failed handshake.
struct Reply
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
};

Reply send(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &method = "GET",
           const QByteArray &body = {})
{
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    // Connected before the loop runs, so the signal that ends the loop cannot be missed.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Reply result{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 reply->readAll()};
    // The error, status and body are copied out above, so the reply can go once control is back in
    // an event loop.
    reply->deleteLater();
    return result;
}

// Strict parsing takes the URL as written and does not repair it, which matters where a test
// compares the raw request line. An empty identity sends no header at all.
Reply get(QNetworkAccessManager &manager, const QString &url, const QByteArray &identity = {})
{
    QNetworkRequest request{QUrl(url, QUrl::StrictMode)};
    if (!identity.isEmpty())
        request.setRawHeader("X-Store-Identity", identity);
    return send(manager, request);
}

class TestStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(teststore::trustAuthority());
        ASSERT_TRUE(store.start());
    }

    // Members are destroyed in reverse order: the manager goes first and closes its connections
    // before the store stops and waits for them.
    TestStore store;
    QNetworkAccessManager manager;
};

} // namespace

TEST_F(TestStoreTest, catalogue_servesTheBuiltInThemes_andRecordsTheRawRequest)
{
    // "%2B" is a plus sign. The store decodes it for the search but must record it still encoded,
    // as the request line check below shows.
    const Reply reply =
        get(manager, store.baseUrl() + QStringLiteral("/catalog.php?page=1&per_page=60&sort=popular&q=%2B"));
    ASSERT_EQ(reply.error, QNetworkReply::NoError);
    EXPECT_EQ(reply.status, 200);
    const QJsonObject page = QJsonDocument::fromJson(reply.body).object();
    EXPECT_EQ(page.value(QStringLiteral("items")).toArray().size(), 0); // no theme name holds "+"
    QStringList names;
    for (const TestStore::Theme &theme : store.themes())
        names.append(theme.name);
    EXPECT_TRUE(names.contains(QStringLiteral("Ember")));
    EXPECT_TRUE(names.contains(QStringLiteral("Nordic Frost")));

    ASSERT_EQ(store.requests().size(), 1);
    const TestStore::Request request = store.requests().first();
    EXPECT_EQ(request.requestLine,
              QByteArray("GET /storeapi/catalog.php?page=1&per_page=60&sort=popular&q=%2B HTTP/1.1"));
    EXPECT_EQ(request.header("host"),
              QByteArray("127.0.0.1:") + store.origin().section(QLatin1Char(':'), 2).toUtf8());
    EXPECT_EQ(store.count(QStringLiteral("catalog.php")), 1);
}

TEST_F(TestStoreTest, faults_replaceTheFixture_perPath)
{
    TestStore::Fault down;
    down.status = 500;
    down.body = R"({"error":"Down"})";
    store.setFault(QStringLiteral("theme.php"), down);
    TestStore::Fault reset;
    reset.body = QByteArray(4000, 'x');
    // The reply announces 4000 bytes and the connection drops after 10, so the client sees a short
    // body and an error.
    reset.resetAfter = 10;
    store.setFault(QStringLiteral("purchases.php"), reset);

    const Reply failed = get(manager, store.baseUrl() + QStringLiteral("/theme.php?id=1"));
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body, QByteArray(R"({"error":"Down"})"));

    const Reply cut = get(manager, store.baseUrl() + QStringLiteral("/purchases.php?token=x"));
    EXPECT_NE(cut.error, QNetworkReply::NoError);
    // The status line and headers went out before the cut, so the status is still that of a good
    // reply.
    EXPECT_EQ(cut.status, 200);
    EXPECT_LT(cut.body.size(), 4000);

    // With the fault gone the fixture answers again. This needs a theme with id 1, the first one
    // loaded.
    store.clearFault(QStringLiteral("theme.php"));
    EXPECT_EQ(get(manager, store.baseUrl() + QStringLiteral("/theme.php?id=1")).status, 200);
}

TEST_F(TestStoreTest, tokenEndpoint_issuesTokensTheApiAccepts_andRefusesAsTold)
{
    // A token the store did not issue is refused, even though nothing has been revoked yet.
    EXPECT_EQ(get(manager, store.baseUrl() + QStringLiteral("/purchases.php?token=forged")).status, 401);
    const Reply token = get(manager, store.tokenUrl(), "identity-1");
    ASSERT_EQ(token.status, 200);
    const QJsonObject object = QJsonDocument::fromJson(token.body).object();
    const QString value = object.value(QStringLiteral("token")).toString();
    EXPECT_EQ(store.issuedTokens(), QStringList{value});
    EXPECT_EQ(store.identities(), QStringList{QStringLiteral("identity-1")});
    EXPECT_EQ(get(manager, store.baseUrl() + QStringLiteral("/purchases.php?token=") + value).status, 200);

    // The same token that was accepted one line above has to fail now, well before its expiry.
    store.revokeTokens();
    EXPECT_EQ(get(manager, store.baseUrl() + QStringLiteral("/purchases.php?token=") + value).status, 401);

    store.setTokenMode(TestStore::TokenMode::RefuseWithError, QStringLiteral("Banned"));
    EXPECT_EQ(get(manager, store.tokenUrl(), "identity-1").body, QByteArray(R"({"error":"Banned"})"));
    // Two token requests were made, the one that got a token and the refused one. The purchases
    // requests went to the other server under another name.
    EXPECT_EQ(store.count(QStringLiteral("store_token.php")), 2);
}

TEST_F(TestStoreTest, multipartBody_isRecordedByteForByte)
{
    const QByteArray body = "--B\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nt\r\n--B--\r\n";
    QNetworkRequest request{QUrl(store.baseUrl() + QStringLiteral("/vendor/publish.php"))};
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=B");
    // The token "t" was not issued, so the store refuses the request. The reply is ignored because
    // recording happens before that check.
    send(manager, request, "POST", body);
    ASSERT_EQ(store.requests().size(), 1);
    EXPECT_EQ(store.requests().first().body, body);
    EXPECT_EQ(store.requests().first().header("Content-Type"), QByteArray("multipart/form-data; boundary=B"));
}

// Uses no fixture, because the certificate must be chosen through the options before the store
// starts.
TEST(TestStoreCertificate, wrongNameCertificate_failsTheHandshake)
{
    ASSERT_TRUE(teststore::trustAuthority());
    TestStore::Options options;
    options.wrongNameCertificate = true;
    TestStore store(options);
    ASSERT_TRUE(store.start());
    QNetworkAccessManager manager;
    const Reply reply = get(manager, store.baseUrl() + QStringLiteral("/catalog.php"));
    // The authority is trusted, so it is the name that does not match. The handshake ends before
    // HTTP begins, which is why no request is recorded.
    EXPECT_EQ(reply.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(store.requests().size(), 0);
}

TEST_F(TestStoreTest, heldFault_answersOnceEnoughRequestsArrived_elseAnErrorAtItsLimit)
{
    TestStore::Fault held;
    held.body = "held";
    held.contentType = "text/plain";
    // The first request to arrive waits and the second completes the count, which lets both go.
    held.holdUntilArrived = 2;
    store.setFault(QStringLiteral("theme.php"), held);

    // Two at once: each waits for the other, then both get the fault's reply.
    QList<QNetworkReply *> replies;
    for (int i = 0; i < 2; ++i)
        replies.append(
            manager.get(QNetworkRequest(QUrl(store.baseUrl() + QStringLiteral("/theme.php?id=1")))));
    for (QNetworkReply *reply : std::as_const(replies)) {
        // The second reply may finish while the loop waits for the first. Waiting for its signal
        // afterwards would then hang.
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_EQ(reply->error(), QNetworkReply::NoError);
        EXPECT_EQ(reply->readAll(), QByteArray("held"));
        delete reply;
    }

    // Set again, the count starts over: one request alone is let go at the limit with an error.
    held.holdLimitMs = 50;
    store.setFault(QStringLiteral("theme.php"), held);
    // One arrival out of the two needed: the request waits about 50 ms and gets the store's own
    // 503 in place of the fault's body.
    const Reply alone = get(manager, store.baseUrl() + QStringLiteral("/theme.php?id=1"));
    EXPECT_EQ(alone.status, 503);
    EXPECT_EQ(alone.body, QByteArray(R"({"error":"Held past its limit."})"));
}
