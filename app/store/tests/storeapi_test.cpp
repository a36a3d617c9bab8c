/*
 * Checks how the store API turns replies, broken connections and unusable addresses into results.
 * The tests either give the local store a prepared fault or change the base or token address, then
 * make a call and inspect the outcome. Counting the store's requests shows whether anything was
 * sent, which the error alone would not tell. Several tests depend on a token already being held
 * or being impossible to fetch, so the order of calls inside them matters.
 */
#include "storefixture.h"

namespace {

// A complete theme reply with a null description; other cases reuse it whole, cut short or padded.
const QByteArray kDetail =
    R"({"id":1,"name":"Ember","vendor":"Tintora Studio","currency":"USD","owned":false,)"
    R"("images":[],"price_cents":199,"sales_count":3,"description":null})";

} // namespace

TEST_F(StoreAPITest, replyRule_decodesWhateverTheStatus_andFallsBackToTheErrorText)
{
    struct Row
    {
        const char *name;
        int status;
        QByteArray body;
        QByteArray contentType;
        std::optional<StoreAPIError> error; // none: success
    };
    // The body decides before the status does: a readable model succeeds even under 404 or 500,
    // and an error text fails even under 200. A body that is neither gives badResponse, as does an
    // error that is a number or an id sent as a string. The truncated row keeps 30 characters,
    // which ends inside the key "vendor".
    const Row rows[] = {
        {"model under 200", 200, kDetail, "application/json", std::nullopt},
        {"model under 404", 404, kDetail, "application/json", std::nullopt},
        {"model under 500", 500, kDetail, "application/json", std::nullopt},
        {"error text under 500", 500, R"({"error":"Down for maintenance"})", "application/json",
         StoreAPIError::server(QStringLiteral("Down for maintenance"))},
        {"error text under 200", 200, R"({"error":"No such theme"})", "application/json",
         StoreAPIError::server(QStringLiteral("No such theme"))},
        {"array", 200, "[1,2]", "application/json", StoreAPIError::badResponse()},
        {"numeric error", 400, R"({"error":5})", "application/json", StoreAPIError::badResponse()},
        {"empty body", 200, "", "application/json", StoreAPIError::badResponse()},
        {"empty body under 502", 502, "", "text/plain", StoreAPIError::badResponse()},
        {"html page", 503, "<html><body>Bad gateway</body></html>", "text/html",
         StoreAPIError::badResponse()},
        {"wrong type", 200, R"({"id":"1","name":"Ember"})", "application/json", StoreAPIError::badResponse()},
        {"truncated", 200, kDetail.left(30), "application/json", StoreAPIError::badResponse()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestStore::Fault fault;
        fault.status = row.status;
        fault.body = row.body;
        fault.contentType = row.contentType;
        store.setFault(QStringLiteral("theme.php"), fault);
        Outcome<StoreThemeDetail> outcome;
        api().fetchTheme(1, outcome.completion());
        const StoreResult<StoreThemeDetail> &result = outcome.wait();
        // Checked for failures as well as successes: a completion that ran twice would hand the
        // caller two results for one request.
        EXPECT_EQ(outcome.calls, 1);
        if (row.error) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), *row.error);
        } else {
            ASSERT_TRUE(result.ok());
            EXPECT_EQ(result.value().name, QStringLiteral("Ember"));
        }
    }
    EXPECT_EQ(StoreAPIError::badResponse().localizedDescription(),
              QStringLiteral("Unexpected response from the Theme Store server."));
}

TEST_F(StoreAPITest, transportFailures_giveTransport_withoutTheAddress)
{
    TestStore::Fault reset;
    // The padding makes the body much longer than the cut-off point, so the connection breaks with
    // the reply unfinished. The content is no list of purchases, but that does not matter, since a
    // transport error is expected and not badResponse.
    reset.body = kDetail + QByteArray(4000, ' ');
    reset.resetAfter = 20;
    store.setFault(QStringLiteral("purchases.php"), reset);

    Outcome<QList<StorePurchase>> cut;
    api().fetchPurchases(cut.completion());
    ASSERT_FALSE(cut.wait().ok());
    EXPECT_EQ(cut.result->error().kind(), StoreAPIError::Kind::transport);

    const QString token = store.issuedTokens().value(0);
    // An empty text is contained in any other, so without a real token the check below would fail
    // for the wrong reason.
    ASSERT_FALSE(token.isEmpty());
    const QString text = cut.result->error().localizedDescription();
    // The message can be shown to the user, so it must not reveal the token, the host or the
    // endpoint, which a network error text may quote along with the address.
    EXPECT_FALSE(text.contains(token));
    EXPECT_FALSE(text.contains(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(text.contains(QStringLiteral("purchases")));

    // Nothing listens any more: the connection is refused (the token is still held).
    store.stop();
    Outcome<StoreThemeDetail> refused;
    api().fetchTheme(1, refused.completion());
    ASSERT_FALSE(refused.wait().ok());
    EXPECT_EQ(refused.result->error(),
              StoreAPIError::transport(QStringLiteral("Could not connect to the server.")));
}

TEST_F(StoreAPITest, certificateForAnotherName_isATransportFailure_andNothingIsServed)
{
    TestStore::Options options;
    // The server runs and answers, but its certificate names another host, so the failure must
    // come from the certificate check and not from a refused connection.
    options.wrongNameCertificate = true;
    TestStore impostor(options);
    ASSERT_TRUE(impostor.start());
    setBase(impostor.baseUrl());

    Outcome<StoreThemeDetail> outcome;
    api().fetchTheme(1, outcome.completion());
    ASSERT_FALSE(outcome.wait().ok());
    EXPECT_EQ(outcome.result->error().kind(), StoreAPIError::Kind::transport);
    EXPECT_FALSE(outcome.result->error().localizedDescription().contains(QStringLiteral("127.0.0.1")));
    // Zero requests means that the connection was dropped during the handshake, before the address
    // with its parameters was sent.
    EXPECT_EQ(impostor.requests().size(), 0);
}

TEST_F(StoreAPITest, requestAddress_mustBeHttps_elseNothingIsSent)
{
    struct Row
    {
        const char *url;
        bool loopbackSwitch;
        bool usable;
    };
    // The scheme is compared without regard to case. The switch opens plain http for loopback
    // hosts alone: store.example stays refused with it on, and so does ftp. An address without a
    // host, with a space in the host or without a scheme is refused as well.
    const Row rows[] = {
        {"https://store.example/storeapi/theme.php?id=1", false, true},
        {"HTTPS://store.example/x", false, true},
        {"http://store.example/storeapi/theme.php?id=1", false, false},
        {"http://store.example/storeapi/theme.php?id=1", true, false},
        {"http://127.0.0.1:8080/storeapi/theme.php", false, false},
        {"http://127.0.0.1:8080/storeapi/theme.php", true, true},
        {"http://[::1]:8080/x", true, true},
        {"http://localhost/x", true, true},
        {"ftp://store.example/x", true, false},
        {"https:///no-host", false, false},
        {"https://bad host/x", false, false},
        {"storeapi/theme.php", false, false},
        {"", false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.url);
        // Set again for each row because the switch is static and would otherwise keep the value
        // of the row before.
        StoreAPI::setLoopbackHttpAllowedForTesting(row.loopbackSwitch);
        EXPECT_EQ(StoreAPI::usableURL(QByteArray(row.url)).has_value(), row.usable);
    }
    // Turned off again so that the http base used below is judged under the normal rule.
    StoreAPI::setLoopbackHttpAllowedForTesting(false);

    // A base that is not https, or not an address at all, fails at once: the token step is
    // answered from the held token, so the completion runs before the call returns.
    Outcome<QList<StorePurchase>> first;
    // This call succeeds against the real test store and leaves a token held; without it, the
    // calls below would first have to fetch one.
    api().fetchPurchases(first.completion());
    ASSERT_TRUE(first.wait().ok());
    const int before = int(store.requests().size());
    for (const char *base : {"http://store.example/storeapi", "https://bad host/storeapi", "::::"}) {
        SCOPED_TRACE(base);
        setBase(QString::fromLatin1(base));
        Outcome<QList<StorePurchase>> outcome;
        api().fetchPurchases(outcome.completion());
        // The result is read without waiting, which is what proves that the completion has already
        // run.
        ASSERT_TRUE(outcome.result.has_value());
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.result->error(), StoreAPIError::badResponse());
    }
    // The total is compared with the count taken before the loop, so even a request for a token
    // would be noticed.
    EXPECT_EQ(store.requests().size(), before);
}

TEST_F(StoreAPITest, tokenEndpointThatIsNotHttps_sendsNothing_butTheDetailIsFetchedWithoutToken)
{
    // The token address stays the same apart from its scheme, so the refusal can only come from
    // the missing https.
    EXPECT_TRUE(UserDefaults::standard().setObject(
        QStringLiteral("StoreTokenURL"),
        QString(store.tokenUrl()).replace(QStringLiteral("https:"), QStringLiteral("http:"))));
    Outcome<QList<StorePurchase>> purchases;
    api().fetchPurchases(purchases.completion());
    // Purchases cannot be fetched without a token, so the failed token step ends the call.
    EXPECT_EQ(purchases.wait().error(), StoreAPIError::badResponse());

    Outcome<StoreThemeDetail> detail;
    api().fetchTheme(2, detail.completion());
    ASSERT_TRUE(detail.wait().ok());
    EXPECT_EQ(store.count(QStringLiteral("store_token.php")), 0);
    // The exact target shows that the token parameter is left out altogether, not sent empty.
    EXPECT_EQ(lastApiRequest().target, QByteArray("/storeapi/theme.php?id=2"));
}
