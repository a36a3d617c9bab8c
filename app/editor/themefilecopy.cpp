/*
 * Theme files reach the disk here in three ways: a source read whole and written over a target, a
 * source copied to a new name, and a tree saved by the theme writer. Lower-level helpers do the
 * writing, and a failure to read or save becomes a sentence for the user. The functions share no
 * state and need no order of calls.
 */
#include "themefilecopy.h"

#include "foundation/atomicfile.h"
#include "foundation/filecopy.h"
#include "nstreenodeutility.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcThemeFileCopy, "tintora.editor.themefilecopy")

namespace themefilecopy {

Result<void> replaceWithCopy(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcThemeFileCopy) << "cannot read" << source << in.errorString();
        return Failure(QStringLiteral("Cannot read “%1”: %2.").arg(source, in.errorString()));
    }
    // readAll returns what it got even when a read fails midway, so the error state is checked
    // before the bytes may replace the target. An empty source is no error and gives an empty
    // target.
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        qCWarning(lcThemeFileCopy) << "cannot read" << source << in.errorString();
        return Failure(QStringLiteral("Cannot read “%1”: %2.").arg(source, in.errorString()));
    }
    return atomicfile::write(target, bytes);
}

Result<void> copyToNew(const QString &source, const QString &target)
{
    return filecopy::copyNewFile(source, target);
}

Result<void> saveTree(const NSTreeNode *root, const QString &path, bool saveAllNodes)
{
    if (path.isEmpty())
        return Failure(QStringLiteral("The theme has no file to be written to."));
    if (NSTreeNodeUtility::sharedInstance().saveTheme(root, path, saveAllNodes))
        return ResultOk;
    // The theme writer tells only that it failed; what the folder looks like is the likeliest reason
    // a user can act on.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // Stays the reason when the folder exists and is writable. The checks below test existence
    // first because isDir is also false for a missing path.
    QString why = QStringLiteral("the file system refused the write");
    if (!folder.exists())
        why = QStringLiteral("its folder does not exist and could not be made");
    else if (!folder.isDir())
        why = QStringLiteral("its folder is not a folder");
    else if (!folder.isWritable())
        why = QStringLiteral("its folder is not writable");
    return Failure(QStringLiteral("“%1” could not be written: %2.").arg(path, why));
}

} // namespace themefilecopy
