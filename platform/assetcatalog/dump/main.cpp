// assetcatalog-dump <catalogue file>: prints every tree and entry of a catalogue storage.
#include "assetcatalog/assetstorage.h"
#include "assetcatalog/catalogdump.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name is the first argument, so two means exactly one path.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: assetcatalog-dump <catalogue file>\n");
        // Exit status 2 is a usage error, 1 an unreadable catalogue.
        return 2;
    }
    std::unique_ptr<AssetStorage> storage = AssetStorage::open(args.at(1), AssetStorage::Mode::ReadOnly);
    if (!storage) {
        std::fprintf(stderr, "assetcatalog-dump: not a readable catalogue: %s\n", qPrintable(args.at(1)));
        return 1;
    }
    // The temporary UTF-8 bytes live until fputs() returns, which keeps the pointer valid.
    std::fputs(assetcatalog::dump(*storage).toUtf8().constData(), stdout);
    return 0;
}
