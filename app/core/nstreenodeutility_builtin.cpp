// The themes that ship with the application, copied into the user's theme folder.
#include "foundation/bundle.h"
#include "foundation/folders.h"
#include "nstreenodeutility.h"
#include "thememodellogging.h"
#include "utility.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

bool isEmptyOrMissing(const QString &folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
        .isEmpty();
}

// A copy of a read-only installed file must still be the user's to edit.
void copyAsUserFile(const QString &from, const QString &to)
{
    if (!QFile::copy(from, to)) {
        qCWarning(lcThemeModel) << "cannot copy the built-in theme" << from << "to" << to;
        return;
    }
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

QString NSTreeNodeUtility::builtInThemeFolder()
{
    return Bundle::main().resourcePath() + QLatin1String("/theme");
}

void NSTreeNodeUtility::CopyDefaulThemes()
{
    Utility &u = Utility::sharedInstance();
    const QString themes = u.getThemeFolderPath();
    const QString builtIn = builtInThemeFolder();

    // A first start after the theme folder moved takes the user's themes along.
    const QString previous = QFileInfo(themes).absolutePath() + QLatin1String("/ThemesV2");
    if (isEmptyOrMissing(themes) && QFileInfo(previous).isDir()) {
        const QString backup = u.getCustomThemeBackupFolderPath();
        const QFileInfoList entries = QDir(previous).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : entries) {
            copyAsUserFile(entry.absoluteFilePath(), themes + QLatin1Char('/') + entry.fileName());
            if (!QFileInfo::exists(builtIn + QLatin1Char('/') + entry.fileName()))
                copyAsUserFile(entry.absoluteFilePath(), backup + QLatin1Char('/') + entry.fileName());
        }
    }

    QDirIterator it(builtIn, QDir::Files, QDirIterator::Subdirectories);
    const QDir base(builtIn);
    while (it.hasNext()) {
        const QString source = it.next();
        if (!it.fileInfo().suffix().contains(QLatin1String("qorvt"), Qt::CaseInsensitive))
            continue;
        const QString target = themes + QLatin1Char('/') + base.relativeFilePath(source);
        if (QFileInfo::exists(target))
            continue; // the user's copy, perhaps edited, stays
        if (!folders::makePath(QFileInfo(target).absolutePath()))
            continue; // logged there
        copyAsUserFile(source, target);
        qCDebug(lcThemeModel) << "built-in theme copied:" << base.relativeFilePath(source);
    }
}
