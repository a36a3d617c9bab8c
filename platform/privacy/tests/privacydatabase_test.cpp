/*
 * Checks the privacy functions against small SQLite files in a temporary folder. The fixture
 * points databasePath() into that folder before a test and clears both path settings afterwards. A
 * test writes its rows with makeDatabase, or leaves the file missing or broken, then compares what
 * authValues and resetAll answer. The reset tests also pass the path through the environment, as a
 * setting made in this process does not reach a child.
 */
#include "privacy/privacydatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The pointers are borrowed, so the texts must live until makeDatabase returns; string literals
// do.
struct Row
{
    const char *service;
    const char *client;
    const char *authValue; // null stores SQL NULL
};

// Expects a path with no database yet, as CREATE TABLE fails on a second call. A failed ASSERT
// leaves only this function; the calling test goes on.
void makeDatabase(const QString &path, const std::vector<Row> &rows)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE access(service TEXT, client TEXT, auth_value INTEGER)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    for (const Row &r : rows) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO access VALUES(?1, ?2, ?3)", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, r.service, -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, r.client, -1, SQLITE_STATIC);
        // The column has INTEGER affinity, so the text "2" is stored as the integer 2 and reads
        // back as the text "2".
        if (r.authValue)
            sqlite3_bind_text(s, 3, r.authValue, -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(s, 3);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        // SQLite refuses to close a connection that still has unfinalized statements.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
}

QByteArray digest(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class PrivacyDatabase : public ::testing::Test
{
protected:
    // Set before each test, so none of them reads the user's own database.
    void SetUp() override { privacy::setDatabasePath(dir.path() + "/TCC.db"); }
    void TearDown() override
    {
        // Both settings are held outside the fixture and would otherwise carry over into the next
        // test, naming a folder already deleted.
        privacy::setDatabasePath({});
        privacy::setResetToolPath({});
    }
    QString path() const { return dir.path() + "/TCC.db"; }
    QTemporaryDir dir;
};

} // namespace

TEST(PrivacyDatabasePath, defaultsIntoTheDataFolder)
{
    privacy::setDatabasePath({});
    // This holds only with XDG_DATA_HOME set and TINTORA_PRIVACY_DB unset in the test's
    // environment.
    EXPECT_EQ(privacy::databasePath(), qEnvironmentVariable("XDG_DATA_HOME") + "/com.apple.TCC/TCC.db");
}

TEST_F(PrivacyDatabase, valuesOfTheOneServiceAndClientOnly)
{
    // The second row differs from the first in client only and the third in service only, so a
    // query that dropped either condition would return an extra value. The fourth matches both but
    // holds null, so the answer is one "2".
    makeDatabase(path(), {{privacy::kAppBundlesService, "com.veltrosa.Tintora", "2"},
                          {privacy::kAppBundlesService, "com.other", "0"},
                          {privacy::kAccessibilityService, "com.veltrosa.Tintora", "0"},
                          {privacy::kAppBundlesService, "com.veltrosa.Tintora", nullptr}});
    EXPECT_EQ(privacy::authValues(privacy::kAppBundlesService, "com.veltrosa.Tintora"), QStringList{"2"});
    EXPECT_EQ(privacy::authValues(privacy::kAccessibilityService, "com.veltrosa.Tintora"), QStringList{"0"});
    EXPECT_TRUE(privacy::authValues(privacy::kAppBundlesService, "com.absent").isEmpty());
}

TEST_F(PrivacyDatabase, identifierWithQuotesIsMatchedLiterally)
{
    makeDatabase(path(), {{privacy::kAppBundlesService, "com.veltrosa.Tintora", "2"},
                          {privacy::kAppBundlesService, "it's", "0"}});
    // Taken once makeDatabase has closed its connection, so later differences come from the
    // queries.
    const QByteArray before = digest(path());
    // Spliced into SQL text these would match every row or break the statement.
    EXPECT_TRUE(privacy::authValues(privacy::kAppBundlesService, "x' OR '1'='1").isEmpty());
    EXPECT_TRUE(privacy::authValues(privacy::kAppBundlesService, "x'; DELETE FROM access; --").isEmpty());
    // The quote inside the identifier must neither end the text nor need escaping to match its
    // row.
    EXPECT_EQ(privacy::authValues(privacy::kAppBundlesService, "it's"), QStringList{"0"});
    EXPECT_EQ(privacy::authValues(privacy::kAppBundlesService, "com.veltrosa.Tintora"), QStringList{"2"});
    EXPECT_EQ(digest(path()), before); // opened read-only: the file is unchanged
    // In its default journal mode SQLite puts this file beside the database when it writes.
    EXPECT_FALSE(QFile::exists(path() + "-journal"));
}

TEST_F(PrivacyDatabase, missingOrBrokenDatabaseAnswersNothing)
{
    EXPECT_FALSE(privacy::isDatabaseReadable());
    EXPECT_TRUE(privacy::authValues(privacy::kAppBundlesService, "a").isEmpty());
    EXPECT_FALSE(QFile::exists(path())); // read-only open never creates the file

    // Readability concerns the file, not its content: with these bytes isDatabaseReadable() turns
    // true while the query still fails and gives an empty list.
    QFile f(path());
    f.open(QIODevice::WriteOnly);
    f.write("not a database");
    f.close();
    EXPECT_TRUE(privacy::isDatabaseReadable());
    EXPECT_TRUE(privacy::authValues(privacy::kAppBundlesService, "a").isEmpty());
}

TEST_F(PrivacyDatabase, resetToolRemovesOnlyThatClientsRows)
{
    // One client has rows under two services, since "All" must clear every service, and the other
    // client's row must survive.
    makeDatabase(path(), {{privacy::kAppBundlesService, "com.veltrosa.Tintora", "2"},
                          {privacy::kAccessibilityService, "com.veltrosa.Tintora", "2"},
                          {privacy::kAppBundlesService, "com.other", "2"}});
    qputenv("TINTORA_PRIVACY_DB", path().toUtf8()); // the tool is a child process
    EXPECT_TRUE(privacy::resetAll("com.veltrosa.Tintora"));
    // Left set, the variable would also redirect later tests that expect the default path.
    qunsetenv("TINTORA_PRIVACY_DB");
    EXPECT_TRUE(privacy::authValues(privacy::kAppBundlesService, "com.veltrosa.Tintora").isEmpty());
    EXPECT_TRUE(privacy::authValues(privacy::kAccessibilityService, "com.veltrosa.Tintora").isEmpty());
    EXPECT_EQ(privacy::authValues(privacy::kAppBundlesService, "com.other"), QStringList{"2"});
}

TEST_F(PrivacyDatabase, resetFailsWhenTheToolFails)
{
    qputenv("TINTORA_PRIVACY_DB", path().toUtf8()); // no such database: the tool cannot open it
    // The tool opens the file for writing without the create flag, so a missing database ends in
    // exit status 1, not in a new empty file.
    EXPECT_FALSE(privacy::resetAll("com.veltrosa.Tintora"));
    qunsetenv("TINTORA_PRIVACY_DB");
    // The second case is a tool that cannot be started at all, which must also count as failure.
    privacy::setResetToolPath(dir.path() + "/absent-tool");
    EXPECT_FALSE(privacy::resetAll("com.veltrosa.Tintora"));
}
