#include "filelisting.h"

#include "foundation/filecopy.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether QDir's filters take in an entry of this kind, as QDirIterator decides it: a link goes by
// what it points to, and one that points nowhere counts among the system entries.
bool takenIn(int folder, const filecopy::FolderEntry &entry, QDir::Filters kinds)
{
    switch (entry.kind) {
    case filecopy::FolderEntry::File:
        return kinds & QDir::Files;
    case filecopy::FolderEntry::Folder:
        return kinds & QDir::Dirs;
    case filecopy::FolderEntry::Link: {
        struct stat st
        {
        };
        if (::fstatat(folder, entry.name.constData(), &st, 0) != 0)
            return kinds & QDir::System;
        if (S_ISDIR(st.st_mode))
            return kinds & QDir::Dirs; // listed, never gone into
        return S_ISREG(st.st_mode) ? bool(kinds & QDir::Files) : bool(kinds & QDir::System);
    }
    case filecopy::FolderEntry::Other:
        return kinds & QDir::System;
    }
    return false;
}

} // namespace

// Listed straight from the folders' entries rather than through QDirIterator, which made an
// object of each entry: an apply lists hundreds of the host's files and Tintora's images.
FileListing::FileListing(const QStringList &folders, QDir::Filters kinds, bool subfolders)
    : m_subfolders(subfolders)
{
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString root = QDir::cleanPath(folder);
        m_folders.append(root + QLatin1Char('/'));
        list(root, kinds);
    }
}

void FileListing::list(const QString &folder, QDir::Filters kinds)
{
    // An unreadable folder lists nothing, as QDirIterator goes past it.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const std::optional<std::vector<filecopy::FolderEntry>> entries =
        filecopy::listFolder(fd, filecopy::ListOrder::AsStored, filecopy::ListPosition::Used);
    std::vector<QString> below;
    for (const filecopy::FolderEntry &entry : entries.value_or(std::vector<filecopy::FolderEntry>())) {
        // Hidden entries, files and folders alike, only when asked for.
        if (entry.name.startsWith('.') && !(kinds & QDir::Hidden))
            continue;
        const bool isFolder = entry.kind == filecopy::FolderEntry::Folder;
        const bool taken = takenIn(fd, entry, kinds);
        if (!taken && !(isFolder && m_subfolders))
            continue;
        const QString path = (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) +
                             QFile::decodeName(entry.name);
        if (taken)
            m_files.insert(path);
        if (isFolder && m_subfolders)
            below.push_back(path);
    }
    ::close(fd);
    for (const QString &path : below)
        list(path, kinds);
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
