// The host's recent projects list (a keyed archive) as the helper reads it: any bytes give a list of
// at most the cap, each an absolute local path, never anything the host could take for an option.
#include "common/exchangepaths.h"
#include "fuzzinput.h"
#include "recentprojectsprovider.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    QDir().mkpath(QFileInfo(exchange::hostRecentListFile(QStringLiteral("sfl4"))).absolutePath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile file(exchange::hostRecentListFile(QStringLiteral("sfl4")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(fuzzinput::bytes(data, size));
    file.close();
    const QList<QUrl> urls = RecentProjectsProvider::recentProjectURLs(20);
    if (urls.size() > 20)
        __builtin_trap();
    for (const QUrl &url : urls) {
        if (!RecentProjectsProvider::localDocumentPath(url))
            __builtin_trap();
    }
    return 0;
}
