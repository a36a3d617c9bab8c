/*
 * Checks files in the host's folders against expected SHA-256 digests and returns the keys that
 * differ. A key such as Resources/a/b.png is split at its first slash: Resources is matched with
 * the last component of a backup folder path to find the host folder, and a/b.png is the path
 * below it. The path tables must be filled beforehand, or no key finds a folder and the result is
 * empty.
 */
#include "crypto/crypto.h"
#include "utility.h"

#include <QFileInfo>

std::optional<QString> Utility::sha256OfFileAtPath(const QString &path) const
{
    // Streamed with 64-bit lengths, so files past 4 GiB are digested whole.
    const std::optional<QByteArray> digest = crypto::sha256OfFile(path);
    if (!digest)
        return std::nullopt;
    // toHex gives lower-case digits and the manifest comparison is case-sensitive, so expected
    // digests must be lower case.
    return QString::fromLatin1(digest->toHex());
}

QStringList Utility::mismatchesAgainstManifest(const QHash<QString, QString> &files) const
{
    if (files.isEmpty())
        return {};
    const std::shared_ptr<const Tables> t = tables();
    QHash<QString, QString> folders;
    // The two lists are paired by position; the shorter one bounds the loop.
    const qsizetype count = std::min(t->backupResourceFolderPaths.size(), t->logicProFrameworkPaths.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString name = QFileInfo(t->backupResourceFolderPaths.at(i)).fileName();
        const QString folder = t->logicProFrameworkPaths.at(i);
        if (!name.isEmpty() && !folder.isEmpty())
            folders.insert(name, folder);
    }
    QStringList mismatches;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QString &key = it.key();
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        if (slash < 0)
            continue;
        const auto folder = folders.constFind(key.left(slash));
        if (folder == folders.constEnd())
            continue;
        // The manifest names files inside the host's folders only: a path that leaves them is skipped.
        const QString relative = key.mid(slash + 1);
        if (relative.startsWith(QLatin1Char('/')) ||
            relative.split(QLatin1Char('/')).contains(QLatin1String("..")))
            continue;
        const std::optional<QString> digest =
            sha256OfFileAtPath(folder.value() + QLatin1Char('/') + relative);
        // A file that cannot be digested counts as a mismatch, so missing files are reported too.
        if (!digest || *digest != it.value())
            mismatches.append(key);
    }
    return mismatches;
}
