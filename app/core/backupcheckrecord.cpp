/*
 * Turns the folders a check read into lines of text, one stamp each, and later tells by comparing
 * that text whether a folder has changed. A Gathered stamps the given folders when it is built,
 * takes in the stamps of each Walked, and settle() stamps every path once more before it writes
 * the header, the stamps and the end line. matches() takes the paths out of that file and builds
 * their stamps anew, so times are compared as bytes and not parsed. Both directions share
 * appendStamp and endLine, which keeps their formats in step.
 */
#include "backupcheckrecord.h"

#include "corelogging.h"
#include "foundation/filecopy.h"
#include "foundation/folders.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backupcheckrecord {

namespace {

// A record larger than this is not one this code wrote.
constexpr qint64 kLargestRecord = 16 * 1024 * 1024;

void appendNumber(QByteArray &out, long long n)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end - digits);
}

qint64 nanoseconds(const timespec &t)
{
    // Widened before the multiplication, so that the product is formed in 64 bits: 2 s and 5 ns
    // give 2000000005.
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// "<length> <path> <device> <inode> <modified s>.<ns> <changed s>.<ns>\n", or "<length> <path> -\n"
// when it cannot be looked up. The length lets a path hold any byte. Returns the later of the two
// times (0 without them).
qint64 appendStamp(QByteArray &out, const QByteArray &path, const struct stat *st)
{
    appendNumber(out, path.size());
    out += ' ';
    out += path;
    // A failed look-up has a stamp too, so a folder that appears or disappears later no longer
    // matches.
    if (!st) {
        out += " -\n";
        return 0;
    }
    for (const long long n : {(long long)st->st_dev, (long long)st->st_ino}) {
        out += ' ';
        appendNumber(out, n);
    }
    for (const timespec &t : {st->st_mtim, st->st_ctim}) {
        out += ' ';
        appendNumber(out, t.tv_sec);
        out += '.';
        // Not padded with zeros: 100 s and 5 ns give "100.5". That is enough for a text that is
        // only compared.
        appendNumber(out, t.tv_nsec);
    }
    out += '\n';
    return std::max(nanoseconds(st->st_mtim), nanoseconds(st->st_ctim));
}

qint64 appendStampOf(QByteArray &out, const QByteArray &path)
{
    struct stat st
    {
    };
    return appendStamp(out, path, ::stat(path.constData(), &st) == 0 ? &st : nullptr);
}

// Begins with a letter where a stamp begins with a digit, so matches() tells the two apart by one
// byte.
QByteArray endLine(qsizetype count)
{
    return "end " + QByteArray::number(count) + '\n';
}

// The real-time clock, because the result is compared with file times.
qint64 nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// Empty for a file that is missing, empty or too large. A failed read keeps the bytes so far,
// which then lack their end line.
QByteArray readWhole(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= kLargestRecord) {
        bytes.resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        bytes.truncate(done);
    }
    ::close(fd);
    return bytes;
}

// 0, or the error that stopped the write.
int writeWhole(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    // Written beside the target and renamed over it, so a reader finds the old record or the new
    // one, not a half-written one.
    const QByteArray next = target + ".new";
    const int fd = ::open(next.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int error = filecopy::writeAll(fd, bytes) ? 0 : errno;
    // The first error is the one returned; a failing close counts only when the write went well.
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(next.constData(), target.constData()) != 0)
        error = errno;
    if (error)
        ::unlink(next.constData());
    return error;
}

} // namespace

bool matches(const QString &recordPath, const QByteArray &header, const QStringList &folders)
{
    const QByteArray record = readWhole(recordPath);
    if (!record.startsWith(header))
        return false;
    QByteArray fresh;
    qsizetype at = header.size();
    qsizetype index = 0;
    while (at < record.size()) {
        // The last line counts the stamps: a record cut short anywhere never matches.
        if (record.at(at) == 'e')
            return index >= folders.size() && record.mid(at) == endLine(index);
        const qsizetype space = record.indexOf(' ', at);
        if (space < 0)
            return false;
        qsizetype length = 0;
        const auto parsed = std::from_chars(record.constData() + at, record.constData() + space, length);
        // The number must fill the text up to the space, and the path must fit in what follows it.
        // In "4 /a/b -" the space is at 1, leaving 6 bytes for a length of 4.
        if (parsed.ec != std::errc() || parsed.ptr != record.constData() + space || length < 0 ||
            length > record.size() - space - 1)
            return false;
        const QByteArray path = record.mid(space + 1, length);
        // Past the caller's folders, the record itself names the paths: those are the walked ones.
        if (index < folders.size() && path != QFile::encodeName(folders[index]))
            return false;
        fresh.clear();
        appendStampOf(fresh, path);
        // A stamp ends in a line break, so equal bytes over this length mean an equal stamp, and
        // its size leads to the next one.
        if (record.mid(at, fresh.size()) != fresh)
            return false;
        at += fresh.size();
        ++index;
    }
    return false;
}

void forget(const QString &recordPath)
{
    const QByteArray path = QFile::encodeName(recordPath);
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        qCWarning(lcCore) << "cannot remove the backup check's record" << recordPath << std::strerror(errno);
}

// Stamps the open folder itself, not whatever the path names by now; settle() looks up the path
// and so notices a swap.
void Walked::add(int fd, const QByteArray &path)
{
    struct stat st
    {
    };
    m_paths.append(path);
    m_newestNs = std::max(m_newestNs, appendStamp(m_stamps, path, ::fstat(fd, &st) == 0 ? &st : nullptr));
}

// The start time is taken before the first look-up, so it is not later than any stamp.
Gathered::Gathered(QByteArray header, const QStringList &folders)
    : m_header(std::move(header)), m_beganNs(nowNs())
{
    for (const QString &folder : folders) {
        m_paths.append(QFile::encodeName(folder));
        m_newestNs = std::max(m_newestNs, appendStampOf(m_stamps, m_paths.back()));
    }
}

void Gathered::addWalked(const Walked &walked)
{
    // Paths and stamps must be appended in the same order, since settle() rebuilds the text by
    // going through the paths.
    m_paths += walked.m_paths;
    m_stamps += walked.m_stamps;
    m_newestNs = std::max(m_newestNs, walked.m_newestNs);
}

void Gathered::settle(const QString &recordPath, std::chrono::nanoseconds margin) const
{
    QByteArray now;
    now.reserve(m_stamps.size());
    for (const QByteArray &path : m_paths)
        appendStampOf(now, path);
    // With a start at 10 s and a margin of 2 s, a newest change at 8.5 s is past the limit of 8 s
    // and drops the record, even if all stamps agree.
    if (now != m_stamps || m_newestNs > m_beganNs - margin.count()) {
        forget(recordPath);
        return;
    }
    if (!folders::makePath(recordPath.left(recordPath.lastIndexOf(QLatin1Char('/')))))
        return; // logged there; the next start checks in full
    if (const int error = writeWhole(recordPath, m_header + m_stamps + endLine(m_paths.size())))
        qCWarning(lcCore) << "cannot write the backup check's record" << recordPath << std::strerror(error);
}

} // namespace backupcheckrecord
