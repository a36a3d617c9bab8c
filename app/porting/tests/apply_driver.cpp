// Applies a theme to the host given, in a process of its own, as the application does after
// start-up, so a test can kill it part-way. Exit code 0 when the theme was applied.
#include "colorizethemehelper.h"
#include "foundation/memoryreuse.h"
#include "nstreenodeutility.h"
#include "utility.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    foundation::retainFreedMemory(); // as the application does
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: apply_driver <host-bundle> <theme-file-name>\n");
        return 2;
    }
    const QString bundle = QFile::decodeName(argv[1]);
    Utility &u = Utility::sharedInstance();
    if (!u.isSupportedLogicProVersion(bundle))
        return 3;
    u.setLogicProApplicationPath(bundle);
    u.initializeFrameworkInfo();
    u.initDefaultImageNodeColors();
    NSTreeNodeUtility::sharedInstance().setDictFromBackup(u.GetBackupAssetDictionary().value_or(PlistDict()));
    int completions = 0;
    const bool applied =
        ColorizeThemeHelper::sharedInstance().ApplyTheme(QFile::decodeName(argv[2]), [&] { ++completions; });
    return applied && completions == 1 ? 0 : 1;
}
