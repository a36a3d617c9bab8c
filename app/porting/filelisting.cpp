#include "filelisting.h"

#include <QDirIterator>
#include <QFileInfo>

FileListing::FileListing(const QStringList &folders, QDir::Filters kinds, bool subfolders)
    : m_subfolders(subfolders)
{
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString root = QDir::cleanPath(folder);
        m_folders.append(root + QLatin1Char('/'));
        QDirIterator it(root, kinds | QDir::NoDotAndDotDot,
                        subfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
        while (it.hasNext())
            m_files.insert(it.next());
    }
}

std::optional<bool> FileListing::contains(const QString &path) const
{
    // Only a plain path names the file it spells: no empty, "." or ".." part.
    if (path.contains(QLatin1String("//")) || path.contains(QLatin1String("/./")) ||
        path.contains(QLatin1String("/../")) || path.endsWith(QLatin1Char('/')) ||
        path.endsWith(QLatin1String("/.")) || path.endsWith(QLatin1String("/..")))
        return std::nullopt;
    for (const QString &folder : m_folders) {
        if (path.startsWith(folder) && (m_subfolders || path.indexOf(QLatin1Char('/'), folder.size()) < 0))
            return m_files.contains(path);
    }
    return std::nullopt;
}

bool FileListing::exists(const FileListing *listing, const QString &path)
{
    const std::optional<bool> known = listing ? listing->contains(path) : std::nullopt;
    return known ? *known : QFileInfo::exists(path);
}
