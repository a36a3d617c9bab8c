#pragma once

#include <QString>
#include <QStringList>

// The user's privacy permissions database: an SQLite file with a table
// access(service, client, auth_value). The application only reads it; the reset tool (a child
// process) removes a client's rows.
namespace privacy {

inline constexpr char kAppBundlesService[] = "kTCCServiceSystemPolicyAppBundles";
inline constexpr char kAccessibilityService[] = "kTCCServiceAccessibility";

// $TINTORA_PRIVACY_DB or a path set in code, else <Application Support>/com.apple.TCC/TCC.db.
QString databasePath();
void setDatabasePath(const QString &path); // empty restores the default

// Whether this process can read the database file.
bool isDatabaseReadable();

// Linux keeps no consent records: a process reads and changes files as their modes allow. So the
// permissions are answered from a consent database only where one lies at databasePath() (a
// stand-in made for tests); otherwise from what Linux allows.
bool hasConsentDatabase();
// Full Disk Access: with a consent database, whether this process can read it; without one,
// whether file modes let this process read every existing path given (and search the folders).
bool hasFullDiskAccess(const QStringList &paths);
// App Management (changing another program's files): with a consent database, whether the first
// row of `client` grants it ("2"); without one granted, as only file modes guard those files, which
// the host write check tests and its repair puts right.
bool hasAppManagement(const QString &client);

// The auth_value texts of the rows for `service` and `client`, in table order; rows whose value is
// null are left out. Empty when the database is missing, unreadable or the query fails. The
// database is opened read-only and both texts are bound as parameters.
QStringList authValues(const QString &service, const QString &client);

// The reset tool: $TINTORA_TCCUTIL or a path set in code, else "tccutil" beside this program.
QString resetToolPath();
void setResetToolPath(const QString &path);
// Runs "<tool> reset All <client>" and waits; true when it exits with status 0.
bool resetAll(const QString &client);

} // namespace privacy
