#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace testsupport {

// A zip archive built in memory for tests: stored (uncompressed) entries with Unix mode bits, so
// folders, plain files and symbolic links (mode 0120777, the data being the link's target) come out
// as unzip restores them. Names are written as given, unchecked, so unsafe names can be made too.
class ZipWriter
{
public:
    static constexpr quint32 kFileMode = 0100644;
    static constexpr quint32 kFolderMode = 040755;
    static constexpr quint32 kSymlinkMode = 0120777;

    void addFile(const QByteArray &name, const QByteArray &data, quint32 mode = kFileMode);
    void addFolder(const QByteArray &name); // a trailing "/" is added when missing
    void addSymlink(const QByteArray &name, const QByteArray &target);

    QByteArray bytes() const;
    bool writeTo(const QString &path) const;

private:
    struct Entry
    {
        QByteArray name;
        QByteArray data;
        quint32 mode;
    };
    QList<Entry> m_entries;
};

} // namespace testsupport
