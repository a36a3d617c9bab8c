/*
 * Entries are collected in insertion order and turned into a zip image only when the bytes are
 * asked for. One pass over them fills two buffers: the output gets each local header with its name
 * and data, while the central directory grows beside it and is appended at the end. Nothing is
 * cached, so entries added later show up in the next call.
 */
#include "zipwriter.h"

#include <QFile>
#include <zlib.h>

namespace testsupport {

namespace {

// Zip fields are little-endian, so the low byte goes first; bits above 16 are dropped.
void put16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

void put32(QByteArray &out, quint32 value)
{
    // Low half first: 0x04034b50 comes out as 50 4b 03 04.
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

} // namespace

void ZipWriter::addFile(const QByteArray &name, const QByteArray &data, quint32 mode)
{
    m_entries.append({name, data, mode});
}

void ZipWriter::addFolder(const QByteArray &name)
{
    m_entries.append({name.endsWith('/') ? name : name + '/', {}, kFolderMode});
}

void ZipWriter::addSymlink(const QByteArray &name, const QByteArray &target)
{
    m_entries.append({name, target, kSymlinkMode});
}

QByteArray ZipWriter::bytes() const
{
    // 1 January 2020, 00:00, in MS-DOS form.
    constexpr quint32 kDosTime = 0;
    // Year since 1980, month and day are packed as 40 << 9 | 1 << 5 | 1 = 0x5021.
    constexpr quint32 kDosDate = ((2020 - 1980) << 9) | (1 << 5) | 1;
    QByteArray out;
    QByteArray central;
    for (const Entry &entry : m_entries) {
        const quint32 crc =
            quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(entry.data.constData()),
                          uInt(entry.data.size())));
        // Must be taken before the local header is appended, since the central record points back
        // to that header's start.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50); // local file header
        put16(out, 10);         // version needed
        put16(out, 0);          // flags
        put16(out, 0);          // stored
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, crc);
        put32(out, quint32(entry.data.size()));
        put32(out, quint32(entry.data.size()));
        put16(out, quint32(entry.name.size()));
        put16(out, 0);
        out.append(entry.name);
        out.append(entry.data);

        put32(central, 0x02014b50);    // central directory header
        put16(central, (3 << 8) | 30); // made by Unix, so the mode bits count
        put16(central, 10);
        put16(central, 0);
        put16(central, 0);
        put16(central, kDosTime);
        put16(central, kDosDate);
        put32(central, crc);
        put32(central, quint32(entry.data.size()));
        put32(central, quint32(entry.data.size()));
        put16(central, quint32(entry.name.size()));
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        // The mode fills the high half and the DOS folder flag the low: 040755 gives 0x41ed0010,
        // 0100644 gives 0x81a40000.
        put32(central, (entry.mode << 16) | ((entry.mode & 040000) ? 0x10 : 0));
        put32(central, offset);
        central.append(entry.name);
    }
    // Measured before the append, so it marks where the directory starts.
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50); // end of central directory
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(m_entries.size()));
    put16(out, quint32(m_entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

bool ZipWriter::writeTo(const QString &path) const
{
    QFile file(path);
    const QByteArray data = bytes();
    // A short write returns false too, and may leave a partial file behind.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

} // namespace testsupport
