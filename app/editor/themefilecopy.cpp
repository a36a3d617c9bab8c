#include "themefilecopy.h"

#include "foundation/atomicfile.h"
#include "nstreenodeutility.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcThemeFileCopy, "tintora.editor.themefilecopy")

namespace themefilecopy {

namespace {

// The writers below report only that a write failed; what the folder looks like afterwards is the
// likeliest reason a user can act on.
Failure writeFailure(const QString &path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    QString why;
    if (!folder.exists())
        why = QStringLiteral("its folder does not exist and could not be made");
    else if (!folder.isDir())
        why = QStringLiteral("its folder is not a folder");
    else if (!folder.isWritable())
        why = QStringLiteral("its folder is not writable");
    else
        why = QStringLiteral("the file system refused the write");
    return Failure(QStringLiteral("\"%1\" could not be written: %2.").arg(path, why));
}

} // namespace

Result<void> replaceWithCopy(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcThemeFileCopy) << "cannot read" << source << in.errorString();
        return Failure(QStringLiteral("\"%1\" could not be read: %2.").arg(source, in.errorString()));
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        qCWarning(lcThemeFileCopy) << "cannot read" << source << in.errorString();
        return Failure(QStringLiteral("\"%1\" could not be read: %2.").arg(source, in.errorString()));
    }
    if (!atomicfile::write(target, bytes))
        return writeFailure(target);
    return ResultOk;
}

Result<void> copyToNew(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.copy(target)) {
        qCWarning(lcThemeFileCopy) << "cannot copy" << source << "to" << target << in.errorString();
        return Failure(QStringLiteral("\"%1\" could not be copied to \"%2\": %3.")
                           .arg(source, target, in.errorString()));
    }
    return ResultOk;
}

Result<void> saveTree(const NSTreeNode *root, const QString &path, bool saveAllNodes)
{
    if (path.isEmpty())
        return Failure(QStringLiteral("The theme has no file to be written to."));
    if (!NSTreeNodeUtility::sharedInstance().saveTheme(root, path, saveAllNodes))
        return writeFailure(path);
    return ResultOk;
}

} // namespace themefilecopy
