/*
 * Fixes the exact bytes StoreAPI sends: percent encoding, queries, form bodies and the multipart
 * upload, along with some rules on which replies it accepts. The request cases let the fixture's
 * store record what arrives and compare it with literals written out here. Where a whole body is
 * compared, the values that vary between runs, the token and the UUID in the multipart boundary,
 * are set beforehand. The encoding and file name cases call static helpers directly and need no
 * store.
 */
#include "storefixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

// Encoding works on the bytes of the UTF-8 form, not on characters, so the euro sign, three bytes
// long, becomes three escapes. Hex digits are upper case.
TEST(StoreAPIEncoding, percentEncode_passesOnlyAsciiLettersAndDigits)
{
    struct Row
    {
        const char *value;
        const char *encoded;
    };
    const Row rows[] = {
        {"abcXYZ019", "abcXYZ019"},
        {"-._~+/=& ", "%2D%2E%5F%7E%2B%2F%3D%26%20"},
        {"\xC3\xA9\xE2\x82\xAC", "%C3%A9%E2%82%AC"}, // é and the euro sign as UTF-8
        {"1,2", "1%2C2"},
        {"", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(StoreAPI::percentEncode(QString::fromUtf8(row.value)), QByteArray(row.encoded));
    }
    // Only the values are encoded: the space in the name "x y" stays as it is. Pairs keep the
    // order given, with no separator at the end.
    EXPECT_EQ(StoreAPI::formEncode({{QStringLiteral("token"), QStringLiteral("a b")},
                                    {QStringLiteral("x y"), QStringLiteral("&")}}),
              QByteArray("token=a%20b&x y=%26"));
    EXPECT_EQ(StoreAPI::formEncode({}), QByteArray());
}

TEST_F(StoreAPITest, queryValues_onTheWire_cannotSplitTheQuery)
{
    // Reserved bytes and everything beyond ASCII stay encoded; Qt writes the four unreserved marks
    // "-._~" as themselves, which a server reads as the same value.
    store.setNextTokenValue(QStringLiteral("-._~+/=& \u00e9"));
    Outcome<QList<StorePurchase>> outcome;
    api().fetchPurchases(outcome.completion());
    // The result is not checked, because the case is about the recorded request alone.
    outcome.wait();
    // A raw & in the token would end it there and begin another parameter, and a raw + is commonly
    // read as a space in a query.
    EXPECT_EQ(lastApiRequest().target, QByteArray("/storeapi/purchases.php?token=-._~%2B%2F%3D%26%20%C3%A9"));
    EXPECT_EQ(lastApiRequest().method, QByteArray("GET"));
    EXPECT_EQ(lastApiRequest().body, QByteArray());
}

// Whole bodies are compared, so an extra, missing or reordered field fails. An optional argument
// that is absent leaves its field out altogether instead of sending it empty.
TEST_F(StoreAPITest, formBodies_carryExactlyTheGivenFields)
{
    // The plus sign makes encoding visible in each body, as t%2B1. One token serves all the rows
    // because it is reused from call to call.
    store.setNextTokenValue(QStringLiteral("t+1"));
    struct Row
    {
        const char *name;
        std::function<void()> run;
        const char *path;
        QByteArray body;
    };
    // Theme ids are joined with commas before encoding, so 3 and 14 become 3%2C14. An empty list
    // still sends "themes=", while an empty display name is treated like none and its field is
    // dropped.
    const Row rows[] = {
        {"checkout",
         [] {
             api().createCheckout({3, 14}, [](auto) {});
         },
         "/storeapi/checkout.php", "token=t%2B1&themes=3%2C14"},
        {"empty checkout", [] { api().createCheckout({}, [](auto) {}); }, "/storeapi/checkout.php",
         "token=t%2B1&themes="},
        {"onboarding without name", [] { api().startOnboarding(std::nullopt, [](auto) {}); },
         "/storeapi/vendor/onboard.php", "token=t%2B1"},
        {"onboarding with empty name", [] { api().startOnboarding(QString(), [](auto) {}); },
         "/storeapi/vendor/onboard.php", "token=t%2B1"},
        {"onboarding with name", [] { api().startOnboarding(QStringLiteral("Ana Li"), [](auto) {}); },
         "/storeapi/vendor/onboard.php", "token=t%2B1&display_name=Ana%20Li"},
        {"unlist",
         [] { api().updateListing(7, std::nullopt, std::nullopt, QStringLiteral("unlist"), [](auto) {}); },
         "/storeapi/vendor/update.php", "token=t%2B1&theme_id=7&action=unlist"},
        {"every field",
         [] {
             api().updateListing(7, 250, QStringLiteral("Warm/dark"), QStringLiteral("relist"), [](auto) {});
         },
         "/storeapi/vendor/update.php",
         "token=t%2B1&theme_id=7&price_cents=250&description=Warm%2Fdark&action=relist"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The store counts by the part after "/storeapi/", which is 10 characters long, so
        // "/storeapi/checkout.php" is looked up as "checkout.php". The earlier count is needed
        // because several rows share a path.
        const int before = store.count(QString::fromLatin1(row.path).mid(10));
        row.run();
        // The completions above ignore their results, so the loop watches the store's count
        // instead. Processing events is what lets the request go out and be recorded.
        while (store.count(QString::fromLatin1(row.path).mid(10)) == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const TestStore::Request request = lastApiRequest();
        EXPECT_EQ(request.method, QByteArray("POST"));
        EXPECT_EQ(request.target, QByteArray(row.path));
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        EXPECT_EQ(request.body, row.body);
    }
}

// Success here means only that a JSON object came back: neither the status 400 nor the error field
// turns the result into a failure.
TEST_F(StoreAPITest, updateListing_succeedsOnAnyObject_evenOneHoldingOnlyAnError)
{
    TestStore::Fault onlyError;
    onlyError.status = 400;
    onlyError.body = R"({"error":"Not your listing"})";
    store.setFault(QStringLiteral("vendor/update.php"), onlyError);
    Outcome<StoreNothing> outcome;
    api().updateListing(7, std::nullopt, std::nullopt, QStringLiteral("unlist"), outcome.completion());
    EXPECT_TRUE(outcome.wait().ok());
}

TEST_F(StoreAPITest, publish_sendsTheMultipartBodyByteForByte_leavingOutUnreadableFiles)
{
    QTemporaryDir folder;
    const QString theme = folder.filePath(QStringLiteral("My Theme.qorvt"));
    const QString shot = folder.filePath(QStringLiteral("shot1.jpg"));
    {
        // The files live in a block of their own so that both are flushed and closed before
        // publishTheme reads them.
        QFile t(theme);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        // The length is given because the data holds a zero byte, where a C string would end. The
        // line break inside shows that file content is sent unaltered.
        t.write(QByteArray("\x1f\x8b\x00\r\nbin", 8));
        QFile s(shot);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("JPEGDATA");
    }
    store.setNextTokenValue(QStringLiteral("tk"));
    // The boundary is "qorv-" followed by this UUID, so fixing the UUID makes the whole body
    // predictable.
    api().setUuidSourceForTesting([] { return QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"); });
    Outcome<VendorPublishResult> outcome;
    api().publishTheme(theme, 1299, QStringLiteral("Dark, warm"), QString(),
                       {shot, folder.filePath(QStringLiteral("missing.png"))}, outcome.completion());
    ASSERT_TRUE(outcome.wait().ok());
    EXPECT_EQ(outcome.result->value().theme_id, 900);

    // This is the bare boundary, as the Content-Type header gives it. In the body each delimiter
    // has two hyphens in front of it, and the last one has two more behind.
    const QByteArray b = "qorv-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    // Text fields come first, then the theme, then the images. The empty logic_versions value
    // still gets a part, with nothing between the blank line and the closing line break, whereas
    // missing.png gets no part at all.
    const QByteArray expected =
        "--" + b +
        "\r\n"
        "Content-Disposition: form-data; name=\"token\"\r\n\r\ntk\r\n"
        "--" +
        b +
        "\r\n"
        "Content-Disposition: form-data; name=\"price_cents\"\r\n\r\n1299\r\n"
        "--" +
        b +
        "\r\n"
        "Content-Disposition: form-data; name=\"description\"\r\n\r\nDark, warm\r\n"
        "--" +
        b +
        "\r\n"
        "Content-Disposition: form-data; name=\"logic_versions\"\r\n\r\n\r\n"
        "--" +
        b +
        "\r\n"
        "Content-Disposition: form-data; name=\"theme\"; filename=\"My Theme.qorvt\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" +
        QByteArray("\x1f\x8b\x00\r\nbin", 8) +
        "\r\n"
        "--" +
        b +
        "\r\n"
        "Content-Disposition: form-data; name=\"images[]\"; filename=\"shot1.jpg\"\r\n"
        "Content-Type: image/png\r\n\r\nJPEGDATA\r\n"
        "--" +
        b + "--\r\n";
    const TestStore::Request request = lastApiRequest();
    EXPECT_EQ(request.target, QByteArray("/storeapi/vendor/publish.php"));
    EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; boundary=" + b);
    EXPECT_EQ(request.body, expected);
}

TEST_F(StoreAPITest, baseEndingInSlash_isUsedAsSet)
{
    setBase(store.baseUrl() + QLatin1Char('/'));
    Outcome<StoreThemeDetail> outcome;
    api().fetchTheme(4, outcome.completion());
    outcome.wait();
    // The base is joined to the endpoint with a slash and not tidied, so its own final slash shows
    // up as a double one. Only the start is compared, because the token's value is not fixed here.
    EXPECT_TRUE(lastApiRequest().target.startsWith("/storeapi//theme.php?id=4&token="));
}

TEST_F(StoreAPITest, checkout_givesThePayAddressWithTheTokenLast)
{
    store.setNextTokenValue(QStringLiteral("pay+tok"));
    Outcome<StoreAPI::CheckoutStarted> outcome;
    api().createCheckout({2, 1}, outcome.completion());
    ASSERT_TRUE(outcome.wait().ok());
    const StoreAPI::CheckoutStarted &started = outcome.result->value();
    EXPECT_EQ(started.session.order_id, 1);
    // The total is the sum of the two themes' prices, 498 cents.
    EXPECT_EQ(started.session.total_cents, 299 + 199);
    // The token joins the order's existing query with an ampersand, and its plus sign is encoded.
    // FullyEncoded keeps the escapes in the text being compared.
    EXPECT_EQ(started.payURL.toString(QUrl::FullyEncoded),
              store.origin() + QStringLiteral("/pay.php?order=1&token=pay%2Btok"));

    // An address the token must not travel to, or none at all, is no pay page.
    for (const char *payUrl : {"http://pay.example/p?o=1", "not a url"}) {
        SCOPED_TRACE(payUrl);
        TestStore::Fault fault;
        // The other fields are valid, so pay_url alone can cause the bad response. The first
        // address is well formed but uses plain http on another host; the second has neither
        // scheme nor host.
        fault.body = QByteArray(R"({"pay_url":")") + payUrl +
                     R"(","order_id":5,"total_cents":1,"currency":"USD","vendor_count":1})";
        store.setFault(QStringLiteral("checkout.php"), fault);
        Outcome<StoreAPI::CheckoutStarted> bad;
        api().createCheckout({2}, bad.completion());
        EXPECT_EQ(bad.wait().error(), StoreAPIError::badResponse());
    }
}

TEST_F(StoreAPITest, dashboard_needsAnAddressInTheReply)
{
    Outcome<QUrl> good;
    api().fetchDashboardURL(good.completion());
    ASSERT_TRUE(good.wait().ok());
    EXPECT_EQ(good.result->value(), QUrl(store.origin() + QStringLiteral("/dashboard")));

    TestStore::Fault fault;
    // The reply is a proper object and its url is a string, so it is the content of that string
    // that makes the call fail.
    fault.body = R"({"url":"%%"})";
    store.setFault(QStringLiteral("vendor/dashboard.php"), fault);
    Outcome<QUrl> bad;
    api().fetchDashboardURL(bad.completion());
    EXPECT_EQ(bad.wait().error(), StoreAPIError::badResponse());
}

// A quote would close the filename attribute early and a line break would begin a new header, so
// these three bytes are written as %22, %0D and %0A.
TEST(StoreMultipart, fileNames_carryQuoteCRAndLFEscaped_asBrowsersWriteThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PNG");
    // The content has to be on disk before multipartBody reads it through the path.
    file.close();
    struct Row
    {
        QString name;
        QByteArray written;
    };
    // In the third row the escaped name stays on one line inside its quotes, so the text
    // resembling a header remains part of the name. The percent sign in the last row is not
    // escaped, unlike in percentEncode.
    const Row rows[] = {
        {QStringLiteral("plain.png"), "plain.png"},
        {QStringLiteral("say \"hi\".png"), "say %22hi%22.png"},
        {QStringLiteral("a\r\nContent-Type: text/html\r\n.png"), "a%0D%0AContent-Type: text/html%0D%0A.png"},
        {QStringLiteral("lf\nonly.png"), "lf%0Aonly.png"},
        {QStringLiteral("caf\u00E9 100%.png"), "caf\xC3\xA9 100%.png"}, // other bytes pass as they are
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.written.toStdString());
        // The name sent is separate from the path read, so one file serves all rows and the names
        // need not be possible on disk. With no text fields the body opens with the file part.
        const QByteArray body = StoreAPI::multipartBody(
            "B", {}, {{QStringLiteral("images[]"), row.name, QStringLiteral("image/png"), path}});
        EXPECT_EQ(body, "--B\r\nContent-Disposition: form-data; name=\"images[]\"; filename=\"" +
                            row.written + "\"\r\nContent-Type: image/png\r\n\r\nPNG\r\n--B--\r\n");
    }
}
