// Takes the backup of the host given as the argument in a fresh process, as the application does
// at start-up, so the benchmark can time it whole against `cp -a`. Exit code 0 when whole.
#include "foundation/memoryreuse.h"
#include "utility.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <cstdio>

int main(int argc, char **argv)
{
    foundation::retainFreedMemory(); // as the application does
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: createbackup_driver <host-bundle>\n");
        return 2;
    }
    const QString bundle = QFile::decodeName(argv[1]);
    Utility &utility = Utility::sharedInstance();
    if (!utility.isSupportedLogicProVersion(bundle))
        return 3;
    utility.setLogicProApplicationPath(bundle);
    utility.initializeFrameworkInfo();
    return utility.CreateBackup() ? 0 : 1;
}
