#pragma once

#include <QDir>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The files in some folders, listed once: an apply asks whether each of hundreds of files is
// there, and on a deep path each such question to the file system walks every folder of the path.
class FileListing final
{
public:
    // The entries of each folder that `kinds` takes in; with `subfolders`, at any depth below it.
    FileListing(const QStringList &folders, QDir::Filters kinds, bool subfolders);

    // Whether a file is at `path`, when the listing can tell: for a plain path in a listed folder
    // (below it with `subfolders`). None for any other path, which the caller asks the file
    // system about.
    std::optional<bool> contains(const QString &path) const;
    // Whether a file is at `path`: from the listing where it can tell (when there is one), else
    // from the file system.
    static bool exists(const FileListing *listing, const QString &path);

private:
    void list(const QString &folder, QDir::Filters kinds);

    QStringList m_folders; // each with a slash at the end
    bool m_subfolders;
    QSet<QString> m_files;
};
