#pragma once

#include "result.h"

#include <QString>

// A code file of a bundle (its executable, or a library in another folder of its Contents), opened
// where it really lies. Whatever starts a bundle's program or loads a bundle's code finds the file
// through open(), so neither a link in the bundle nor a linked folder of it can lead to code kept
// somewhere else.
class BundleCodeFile final
{
public:
    // Contents/<folder>/<name> of the bundle at bundlePath, every link followed. Kept only when it is
    // a regular file whose real path lies inside the bundle's own real path; folder and name must
    // each name one entry (Bundle::isEntryName). The file is opened as a path: nothing of it is read.
    // Else why not, in words for the log.
    static Result<BundleCodeFile> open(const QString &bundlePath, const QString &folder, const QString &name);

    BundleCodeFile(BundleCodeFile &&other) noexcept;
    BundleCodeFile &operator=(BundleCodeFile &&other) noexcept;
    BundleCodeFile(const BundleCodeFile &) = delete;
    BundleCodeFile &operator=(const BundleCodeFile &) = delete;
    ~BundleCodeFile();

    // Open for as long as this object lives: "/proc/self/fd/<descriptor>" reaches the file that was
    // checked, whatever is put at its path afterwards.
    int descriptor() const { return m_fd; }
    // With no link in it, as the descriptor names it.
    const QString &realPath() const { return m_realPath; }

private:
    BundleCodeFile(int fd, QString realPath);

    int m_fd = -1;
    QString m_realPath;
};
