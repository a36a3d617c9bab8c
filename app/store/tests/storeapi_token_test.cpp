/*
 * Checks how StoreAPI obtains, reuses and replaces its access token by sending calls to the
 * fixture's test store and counting or inspecting what arrives there. The expiry cases set both
 * the API's clock and the expiry the store hands out, so each boundary is an exact number of
 * seconds. The identity case works through the identity file on disk and swaps its content between
 * calls. The last two cases form a pair: a disabled test runs in a child process with all debug
 * output on, and its parent searches that output for the secrets the child listed in a file.
 */
#include "storefixture.h"
#include "storeidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdlib>
#include <sys/stat.h>

TEST_F(StoreAPITest, token_isReused_onlyWhileMoreThanSixtySecondsRemain)
{
    // A row gives the life left in the token and the token requests expected from two calls: 1
    // when the second call reuses the token, 2 when it has to ask again.
    struct Row
    {
        double secondsLeft;
        int tokenRequests;
    };
    // 61 and 60 sit on either side of the margin: with exactly 60 seconds left the token is
    // already passed over. The rows with 0 and -5 show that even an expired token serves the call
    // that fetched it, since both calls must succeed.
    const Row rows[] = {{61, 1}, {60, 2}, {3600, 1}, {0, 2}, {-5, 2}};
    // A clock of our own, so the margin is exact; it runs ahead of the store's so its tokens stay valid.
    const double now = realNow() + 1000;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.secondsLeft);
        // Each row must start without a token. The one from the 61 row would still be good, so the
        // 60 row's first call would reuse it and the count would come out wrong.
        api().resetForTesting();
        api().setClockForTesting([now] { return now; });
        store.setTokenExpiry(now + row.secondsLeft);
        store.clearRecords();
        for (int i = 0; i < 2; ++i) {
            Outcome<VendorStatus> outcome;
            api().fetchVendorStatus(outcome.completion());
            EXPECT_TRUE(outcome.wait().ok());
        }
        EXPECT_EQ(store.count(QStringLiteral("store_token.php")), row.tokenRequests);
        // Both calls must reach the endpoint, so a single token request above means reuse and not
        // a call that was never sent.
        EXPECT_EQ(store.count(QStringLiteral("vendor/status.php")), 2);
    }
}

// The three calls build on each other: the first obtains a token, the second must reuse it, and
// the third runs after the identity file has been replaced. The records are not cleared in
// between, so later counts include earlier calls.
TEST_F(StoreAPITest, identity_isMadeOnce_privately_andAChangedIdentityGetsANewToken)
{
    Outcome<VendorStatus> first;
    api().fetchVendorStatus(first.completion());
    ASSERT_TRUE(first.wait().ok());

    const QString path = storeidentity::filePath();
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const QString identity = storeidentity::current();
    EXPECT_EQ(identity.size(), 32);
    ASSERT_EQ(store.identities(), QStringList{identity});

    Outcome<VendorStatus> again;
    api().fetchVendorStatus(again.completion());
    ASSERT_TRUE(again.wait().ok());
    // The count covers both calls so far: the first asked for the token and the second used it.
    EXPECT_EQ(store.count(QStringLiteral("store_token.php")), 1);

    // Another user's identity (the file replaced): the held token is not theirs.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("0123456789abcdef0123456789abcdef");
    // Closing flushes QFile's buffer. Without it the next call could find the file truncated but
    // still empty.
    file.close();
    Outcome<VendorStatus> other;
    api().fetchVendorStatus(other.completion());
    ASSERT_TRUE(other.wait().ok());
    // The second call showed that the held token was still good, so only the changed identity can
    // explain another token request. The list keeps the order of arrival.
    EXPECT_EQ(store.identities(),
              (QStringList{identity, QStringLiteral("0123456789abcdef0123456789abcdef")}));
}

// The two calls react differently to a missing token. Purchases need one, so that call ends with
// the token's error before its own request goes out; the theme detail is asked for without it and
// succeeds.
TEST_F(StoreAPITest, tokenRefusal_failsTheOperation_andSendsNothing_butTheDetailGoesWithoutToken)
{
    // When fault is set it alone decides the reply, and mode is not looked at.
    struct Row
    {
        const char *name;
        TestStore::TokenMode mode;
        std::optional<TestStore::Fault> fault;
        StoreAPIError expected;
    };
    // This is a JSON object with a number for the token and text for the expiry. It counts as a
    // refusal without a reason, while the array below, being no object at all, counts as a bad
    // response.
    TestStore::Fault wrongTypes;
    wrongTypes.body = R"({"token":5,"expires":"soon"})";
    TestStore::Fault array;
    array.body = R"(["token"])";
    // The full body would grant a token, but the connection breaks early, so the call must report
    // the transport failure and use nothing of the partial reply.
    TestStore::Fault reset;
    reset.body = R"({"token":"abcdefghijklmnopqrstuvwxyz","expires":99999999999})";
    reset.resetAfter = 5;
    // A reason given by the store is passed on word for word; without one the API supplies its own
    // sentence.
    const Row rows[] = {
        {"refusal with error", TestStore::TokenMode::RefuseWithError, std::nullopt,
         StoreAPIError::authFailed(QStringLiteral("Account suspended"))},
        {"refusal without error", TestStore::TokenMode::RefuseWithoutError, std::nullopt,
         StoreAPIError::authFailed(QStringLiteral("The Theme Store did not grant access."))},
        {"not json", TestStore::TokenMode::NotJson, std::nullopt, StoreAPIError::badResponse()},
        {"wrong types", TestStore::TokenMode::Fault, wrongTypes,
         StoreAPIError::authFailed(QStringLiteral("The Theme Store did not grant access."))},
        {"json array", TestStore::TokenMode::Fault, array, StoreAPIError::badResponse()},
        {"reset", TestStore::TokenMode::Fault, reset,
         StoreAPIError::transport(QStringLiteral("The network connection was lost."))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        api().resetForTesting();
        store.clearRecords();
        if (row.fault)
            store.setTokenFault(*row.fault);
        else
            store.setTokenMode(row.mode, QStringLiteral("Account suspended"));

        Outcome<QList<StorePurchase>> purchases;
        api().fetchPurchases(purchases.completion());
        ASSERT_FALSE(purchases.wait().ok());
        EXPECT_EQ(purchases.result->error(), row.expected);
        // The error alone could also have come from the purchases endpoint. A count of zero shows
        // that the call stopped at the token.
        EXPECT_EQ(store.count(QStringLiteral("purchases.php")), 0);

        Outcome<StoreThemeDetail> detail;
        api().fetchTheme(3, detail.completion());
        ASSERT_TRUE(detail.wait().ok());
        // The whole target is compared, so even an empty token parameter after the id would fail.
        EXPECT_EQ(lastApiRequest().target, QByteArray("/storeapi/theme.php?id=3"));
    }
}

TEST_F(StoreAPITest, failedTokenRequest_keepsTheHeldToken)
{
    // A token within its last minute is passed over, but a refusal does not take it away.
    const double now = realNow() + 1000;
    api().setClockForTesting([now] { return now; });
    // With 30 seconds left the token serves the call that fetched it, but lies within the 60
    // second margin for the next one, which therefore asks again and meets the refusal.
    store.setTokenExpiry(now + 30);
    Outcome<VendorStatus> first;
    api().fetchVendorStatus(first.completion());
    ASSERT_TRUE(first.wait().ok());

    store.setTokenMode(TestStore::TokenMode::RefuseWithError, QStringLiteral("Later"));
    Outcome<VendorStatus> refused;
    api().fetchVendorStatus(refused.completion());
    EXPECT_EQ(refused.wait().error(), StoreAPIError::authFailed(QStringLiteral("Later")));

    // Once the clock says the old token has time left again, it is used without a request.
    api().setClockForTesting([now] { return now - 100; });
    // Setting the clock back by 100 seconds turns the 30 seconds left into 130, above the margin.
    // The store is still set to refuse, so the next call can succeed only with the held token.
    store.clearRecords();
    Outcome<VendorStatus> reused;
    api().fetchVendorStatus(reused.completion());
    ASSERT_TRUE(reused.wait().ok());
    EXPECT_EQ(store.count(QStringLiteral("store_token.php")), 0);
}

// Runs only in a child process with every debug category on (below); writes the secrets it used
// to the file named in the environment, never to its output.
TEST_F(StoreAPITest, DISABLED_loggingChild_usesEveryTokenRoute)
{
    const QByteArray out = qgetenv("TINTORA_STORE_LOG_CHILD");
    // Without the variable there is nowhere to report the secrets, so a direct run of the disabled
    // tests stops here with a failure.
    ASSERT_FALSE(out.isEmpty()) << "run by StoreLogging";
    ownTheme(1);
    Outcome<StoreThemeDetail> detail;
    api().fetchTheme(1, detail.completion());
    // The outcomes in this test are not checked; what counts is that each route has run and logged
    // its lines. Waiting still matters, because it finishes one call before the next starts and
    // before the secrets are written.
    detail.wait();
    Outcome<QString> download;
    api().downloadTheme(1, QStringLiteral("Ember"), download.completion());
    download.wait();
    Outcome<StoreAPI::CheckoutStarted> checkout;
    api().createCheckout({1, 2}, checkout.completion());
    checkout.wait();
    // Breaking off the reply sends the call down its error path. The purchases request has the
    // token in its query, so a message quoting the address would reveal it.
    TestStore::Fault reset;
    reset.body = QByteArray(100, 'x');
    reset.resetAfter = 3;
    store.setFault(QStringLiteral("purchases.php"), reset);
    Outcome<QList<StorePurchase>> failed;
    api().fetchPurchases(failed.completion());
    failed.wait();
    Outcome<VendorPublishResult> publish;
    api().publishTheme(QStringLiteral("/nonexistent.qorvt"), 100, QString(), QString(), {},
                       publish.completion());
    publish.wait();

    QFile file(QString::fromLocal8Bit(out));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One secret goes on each line. The newline after the last one gives the reader an empty final
    // piece, which it skips.
    for (const QString &secret : store.issuedTokens() + store.identities())
        file.write(secret.toUtf8() + '\n');
}

TEST(StoreLogging, tokenAndIdentity_neverReachTheOutput_withEveryDebugCategoryOn)
{
    // The process id in the name keeps two runs at the same time from sharing a file.
    const QString secrets = QDir::temp().filePath(QStringLiteral("store-log-secrets-%1").arg(::getpid()));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
    environment.insert(QStringLiteral("TINTORA_STORE_LOG_CHILD"), secrets);
    // The child runs one named case; a shard setting inherited from this run could leave it out.
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(environment);
    // Qt's messages normally go to standard error; merging the channels lets one read see them
    // together with the test output.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StoreAPITest.DISABLED_loggingChild_usesEveryTokenRoute"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    // The wait has no time limit. QProcess buffers the output meanwhile, so reading after the end
    // gives all of it.
    ASSERT_TRUE(child.waitForFinished(-1));
    const QByteArray output = child.readAll();
    // This check and the next rule out an empty success: a child that crashed or logged nothing
    // would show no secrets either.
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("tintora.store")) << "the store's own debug lines are on";

    QFile file(secrets);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The list is in memory by now, so the file goes before the checks begin, whatever they find.
    file.remove();
    int checked = 0;
    for (const QByteArray &secret : lines) {
        if (secret.isEmpty())
            continue;
        ++checked;
        EXPECT_FALSE(output.contains(secret)) << secret.toStdString();
        // In an address or a form a secret appears encoded, and the plain search would miss it:
        // a+b would be logged as a%2Bb.
        EXPECT_FALSE(output.contains(StoreAPI::percentEncode(QString::fromUtf8(secret))))
            << secret.toStdString();
    }
    // Had the file been empty, the loop would have compared nothing and passed.
    EXPECT_GE(checked, 2); // at least one token and the identity
}
