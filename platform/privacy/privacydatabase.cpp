/*
 * Reads from a SQLite database which values are stored for a service and client, derives access
 * answers from them or from plain file permissions, and resets a client by running an external
 * tool. The paths of the database and the tool are worked out anew on each call: one set in the
 * process comes before the environment, and that before the built-in place. The mutex guards only
 * the two paths set in the process and is not held while the database is read or the tool runs.
 */
#include "privacydatabase.h"

#include "foundation/standardpaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPrivacy, "tintora.privacy")

namespace privacy {

namespace {
std::mutex g_mutex;
QString g_databasePath;
QString g_resetTool;

// authValues() binds both parameters, so quotes in a service or client name cannot change the
// statement.
constexpr char kQuery[] = "SELECT auth_value FROM access WHERE service = ?1 AND client = ?2";

// Closes the connection on every path out.
struct Connection
{
    sqlite3 *db = nullptr;
    // A failed sqlite3_open_v2() can still leave a handle that has to be closed; closing null does
    // nothing.
    ~Connection() { sqlite3_close(db); }
};

// Has to be declared after the Connection it belongs to: destructors run in reverse order, and
// sqlite3_close() refuses a connection that still has an open statement.
struct Statement
{
    sqlite3_stmt *statement = nullptr;
    ~Statement() { sqlite3_finalize(statement); }
};

} // namespace

QString databasePath()
{
    std::lock_guard lock(g_mutex);
    if (!g_databasePath.isEmpty())
        return g_databasePath;
    const QString fromEnvironment = qEnvironmentVariable("TINTORA_PRIVACY_DB");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return standardpaths::applicationSupport() + QStringLiteral("/com.apple.TCC/TCC.db");
}

void setDatabasePath(const QString &path)
{
    std::lock_guard lock(g_mutex);
    g_databasePath = path;
}

bool isDatabaseReadable()
{
    const QByteArray path = QFile::encodeName(databasePath());
    // A file that exists but may not be read gives false here and true in hasConsentDatabase(),
    // which tells a refused database from an absent one.
    return QFileInfo(databasePath()).isFile() && ::access(path.constData(), R_OK) == 0;
}

bool hasConsentDatabase()
{
    return QFileInfo(databasePath()).isFile();
}

// With a database, whether it can be read is the whole answer and `paths` is not looked at.
// Without one, every listed path that exists must be readable, so an empty list gives true.
bool hasFullDiskAccess(const QStringList &paths)
{
    if (hasConsentDatabase())
        return isDatabaseReadable();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists())
            continue; // nothing there to read
        // A folder needs R_OK to be listed and X_OK for its entries to be reached.
        const int mode = info.isDir() ? R_OK | X_OK : R_OK;
        if (::access(QFile::encodeName(path).constData(), mode) != 0)
            return false;
    }
    return true;
}

bool hasAppManagement(const QString &client)
{
    if (!hasConsentDatabase())
        return true;
    const QStringList values = authValues(QLatin1String(kAppBundlesService), client);
    // No value counts as no, and that is also the result when the database cannot be opened or
    // queried.
    return !values.isEmpty() && values.first() == QLatin1String("2");
}

QStringList authValues(const QString &service, const QString &client)
{
    QStringList values;
    const QString path = databasePath();
    if (!QFileInfo(path).isFile())
        return values;
    Connection connection;
    // Read-only: the system owns this file; nothing here may change it, not even its journal.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &connection.db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        qCWarning(lcPrivacy) << "privacy database cannot be opened:" << sqlite3_errmsg(connection.db);
        return values;
    }
    Statement statement;
    if (sqlite3_prepare_v2(connection.db, kQuery, -1, &statement.statement, nullptr) != SQLITE_OK) {
        qCWarning(lcPrivacy) << "privacy query cannot be prepared:" << sqlite3_errmsg(connection.db);
        return values;
    }
    const QByteArray serviceText = service.toUtf8();
    const QByteArray clientText = client.toUtf8();
    sqlite3_bind_text(statement.statement, 1, serviceText.constData(), int(serviceText.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(statement.statement, 2, clientText.constData(), int(clientText.size()),
                      SQLITE_TRANSIENT);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.statement)) == SQLITE_ROW) {
        if (sqlite3_column_type(statement.statement, 0) == SQLITE_NULL)
            continue;
        // The text is fetched before its length: SQLite may convert the value on this call, an
        // integer 2 becoming "2", and the length must be that of the converted text.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.statement, 0));
        values.append(QString::fromUtf8(text, sqlite3_column_bytes(statement.statement, 0)));
    }
    // Any other end is an error; the rows read so far are dropped, so a partial result is not
    // taken for a whole one.
    if (step != SQLITE_DONE) {
        qCWarning(lcPrivacy) << "privacy query failed:" << sqlite3_errmsg(connection.db);
        return {};
    }
    return values;
}

QString resetToolPath()
{
    std::lock_guard lock(g_mutex);
    if (!g_resetTool.isEmpty())
        return g_resetTool;
    const QString fromEnvironment = qEnvironmentVariable("TINTORA_TCCUTIL");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString bundle = qEnvironmentVariable("TINTORA_BUNDLE_DIR");
    if (!bundle.isEmpty())
        return bundle + QStringLiteral("/Contents/MacOS/tccutil");
    // section() drops the last part of the path: "/opt/app/bin/tool" gives "/opt/app/bin", so the
    // tool is expected beside the running executable.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), 0, -2) +
           QStringLiteral("/tccutil");
}

void setResetToolPath(const QString &path)
{
    std::lock_guard lock(g_mutex);
    g_resetTool = path;
}

// Blocks the calling thread until the tool ends, since both waits run without a time limit.
bool resetAll(const QString &client)
{
    QProcess process;
    // Reading from the null device ends at once, so the tool cannot hang waiting for input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(resetToolPath(), {QStringLiteral("reset"), QStringLiteral("All"), client});
    if (!process.waitForStarted(-1)) {
        qCWarning(lcPrivacy) << "reset tool cannot be started:" << process.errorString();
        return false;
    }
    process.waitForFinished(-1);
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace privacy
