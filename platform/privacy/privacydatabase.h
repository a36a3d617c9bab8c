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

// Whether this process can read the database file (what "Full Disk Access" means here).
bool isDatabaseReadable();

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
