// The privacy reset tool: "tccutil reset All <client>" removes every permission row of that
// client from the privacy database (the same path the application reads). Exit status 0 on
// success, 1 on a database error, 2 on a usage error.
#include "privacy/privacydatabase.h"

#include <QFile>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

int main(int argc, char **argv)
{
    if (argc != 4 || std::strcmp(argv[1], "reset") != 0 || std::strcmp(argv[2], "All") != 0) {
        std::fprintf(stderr, "usage: tccutil reset All <bundle identifier>\n");
        return 2;
    }
    const QByteArray path = QFile::encodeName(privacy::databasePath());
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "tccutil: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "DELETE FROM access WHERE client = ?1", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, argv[3], -1, SQLITE_STATIC);
        rc = sqlite3_step(statement);
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        std::fprintf(stderr, "tccutil: %s\n", sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok ? 0 : 1;
}
