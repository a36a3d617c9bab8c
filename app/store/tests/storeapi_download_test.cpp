/*
 * Exercises theme downloads against a local test store and then looks at the files in the store
 * theme folder. A test sets up a fault or an owned theme, starts the download with a completion,
 * waits for the outcome and compares both the result and the bytes on disk. Refused or failed
 * downloads are checked for what they leave behind as well as for their error. The cases cover the
 * reply's content, the requested name, a write that breaks off and eight downloads running
 * together.
 */
#include "storefixture.h"
#include "testsupport/testisolation.h"
#include "utility.h"

#include <QDir>
#include <QFile>
#include <array>
#include <csignal>
#include <sys/resource.h>

namespace {

// The constant exists for its initialiser, which registers the reset while the program starts. The
// API object is shared and the loopback switch is static, so both would otherwise carry over from
// one test to the next.
const int kReset = testsupport::addTestReset([] {
    StoreAPI::shared().resetForTesting();
    StoreAPI::setLoopbackHttpAllowedForTesting(false);
});

QString themeFile(const QString &name)
{
    return Utility::sharedInstance().getStoreThemeFolderPath() + QLatin1Char('/') + name +
           QStringLiteral(".qorvt");
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one, so tests that expect no file
    // ask QFile::exists instead.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(StoreAPITest, download_writesOnlyWhatBeginsWithTheGzipSignature)
{
    struct Row
    {
        const char *name;
        int status;
        QByteArray body;
        // None means that the download must succeed and the body must be stored unchanged.
        std::optional<StoreAPIError> error;
    };
    const QByteArray junk = QByteArray("\x1f\x8b", 2) + "not really gzip";
    // The rows show how little is checked: two bytes, 1f 8b in that order, are enough, even with
    // junk or nothing after them. One byte, the reversed pair or a login page under status 200 is
    // refused, and an error reply keeps the server's own text.
    const Row rows[] = {
        {"signature and junk", 200, junk, std::nullopt},
        {"signature alone", 200, QByteArray("\x1f\x8b", 2), std::nullopt},
        {"one byte", 200, QByteArray("\x1f", 1), StoreAPIError::badResponse()},
        {"empty", 200, QByteArray(), StoreAPIError::badResponse()},
        {"html page", 200, "<html><body>Login</body></html>", StoreAPIError::badResponse()},
        {"error reply", 403, R"({"error":"You do not own this theme."})",
         StoreAPIError::server(QStringLiteral("You do not own this theme."))},
        {"signature reversed", 200, QByteArray("\x8b\x1f", 2), StoreAPIError::badResponse()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, a file written by an earlier successful row would make the check for a
        // missing file fail in the next refused one.
        QFile::remove(themeFile(QStringLiteral("Dusk")));
        TestStore::Fault fault;
        fault.status = row.status;
        fault.body = row.body;
        fault.contentType = "application/octet-stream";
        store.setFault(QStringLiteral("download.php"), fault);
        Outcome<QString> outcome;
        api().downloadTheme(5, QStringLiteral("Dusk"), outcome.completion());
        const StoreResult<QString> &result = outcome.wait();
        if (row.error) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), *row.error);
            EXPECT_FALSE(QFile::exists(themeFile(QStringLiteral("Dusk"))));
        } else {
            ASSERT_TRUE(result.ok());
            EXPECT_EQ(result.value(), QStringLiteral("Dusk"));
            EXPECT_EQ(readAll(themeFile(QStringLiteral("Dusk"))), row.body);
        }
    }
    // Looks at the last row's request, which must carry the theme number and a token.
    EXPECT_TRUE(lastApiRequest().target.startsWith("/storeapi/download.php?theme=5&token="));
}

TEST_F(StoreAPITest, download_refusesNamesThatAreNotOneFileName)
{
    // The theme is owned, so a refusal below comes from the name and not from a missing purchase;
    // the download of "Ember" at the end confirms that.
    ownTheme(1);
    const QString names[] = {QString(),
                             QStringLiteral("."),
                             QStringLiteral(".."),
                             QStringLiteral("a/b"),
                             QStringLiteral("../Ember"),
                             QStringLiteral("a") + QChar(0) + QStringLiteral("b")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        Outcome<QString> outcome;
        api().downloadTheme(1, name, outcome.completion());
        ASSERT_FALSE(outcome.wait().ok());
        EXPECT_EQ(outcome.result->error().kind(), StoreAPIError::Kind::server);
    }
    // Hidden files are counted too, so a leftover temporary file would also be found. The next
    // check looks one level up, where "../Ember" would have landed.
    const QDir folder(Utility::sharedInstance().getStoreThemeFolderPath());
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("../Ember.qorvt"))));

    Outcome<QString> fine;
    api().downloadTheme(1, QStringLiteral("Ember"), fine.completion());
    ASSERT_TRUE(fine.wait().ok());
    EXPECT_EQ(readAll(themeFile(QStringLiteral("Ember"))), store.themes().first().file);
}

TEST_F(StoreAPITest, download_thatCannotBeWrittenWhole_leavesTheExistingThemeIntact)
{
    // The file size limit and the ignored signal hold for the whole process, and a lowered hard
    // limit cannot normally be raised again, so this must not run in the process that the other
    // tests share.
    testsupport::runInFreshProcess([this] {
        const QByteArray good = QByteArray("\x1f\x8b", 2) + "the good copy";
        ASSERT_TRUE(QDir().mkpath(Utility::sharedInstance().getStoreThemeFolderPath()));
        {
            QFile file(themeFile(QStringLiteral("Ember")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(good);
        }
        // The list is changed as a copy, so it has no effect on the store until setThemes hands it
        // back.
        QList<TestStore::Theme> themes = store.themes();
        themes.first().owned = true;
        // At 65538 bytes the new file is four times the limit of 16384, so it cannot be written
        // whole, while its signature is valid and does not cause the failure.
        themes.first().file = QByteArray("\x1f\x8b", 2) + QByteArray(64 * 1024, 'z');
        store.setThemes(themes);

        // Files of this process may grow no larger than 16 KiB: the write fails part-way.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16 * 1024, 16 * 1024};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

        Outcome<QString> outcome;
        api().downloadTheme(1, QStringLiteral("Ember"), outcome.completion());
        ASSERT_FALSE(outcome.wait().ok());
        EXPECT_EQ(outcome.result->error().kind(), StoreAPIError::Kind::transport);
        // The old bytes must still be there, which rules out writing straight over the existing
        // file. The listing after it also rules out a partial file left under another name.
        EXPECT_EQ(readAll(themeFile(QStringLiteral("Ember"))), good);
        EXPECT_EQ(
            QDir(Utility::sharedInstance().getStoreThemeFolderPath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("Ember.qorvt")});
    });
}

TEST_F(StoreAPITest, download_eightStartedTogether_areAllUnderWayAtOnce)
{
    // The store holds each download until the eighth has arrived. Were the eight limited to six
    // connections to the store, the last two would wait for the first six and those for them,
    // until the limit let the first six go with an error.
    const QList<TestStore::Theme> themes = store.themes();
    ASSERT_FALSE(themes.isEmpty());
    TestStore::Fault held;
    held.body = themes.first().file;
    held.contentType = "application/octet-stream";
    // The count must match the number of downloads started below; with fewer, the replies would be
    // held until the limit of 20 seconds.
    held.holdUntilArrived = 8;
    held.holdLimitMs = 20000;
    store.setFault(QStringLiteral("download.php"), held);

    std::array<Outcome<QString>, 8> outcomes;
    // All eight are started before the first wait, because waiting inside this loop would block on
    // a reply that needs the others to arrive. The differing names give each download its own
    // file.
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        api().downloadTheme(qint64(i) + 1, QStringLiteral("Held %1").arg(i + 1), outcomes[i].completion());
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QString name = QStringLiteral("Held %1").arg(i + 1);
        const StoreResult<QString> &result = outcomes[i].wait();
        ASSERT_TRUE(result.ok()) << result.error().localizedDescription().toStdString();
        EXPECT_EQ(result.value(), name);
        // The completion must run once, and not a second time after a result has been given.
        EXPECT_EQ(outcomes[i].calls, 1);
        EXPECT_EQ(readAll(themeFile(name)), held.body);
    }
    EXPECT_EQ(store.count(QStringLiteral("download.php")), 8);
}
