/*
 * Keeps a random identity in a file. A call to current() reads that file and, when its content
 * does not have the exact expected form, makes a new value and replaces the file. A new value is
 * handed out only after it was written, synced and renamed into place, so one that could not be
 * stored is never used.
 */
#include "storeidentity.h"

#include "foundation/atomicfile.h"
#include "foundation/folders.h"
#include "foundation/standardpaths.h"
#include "storelogging.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace storeidentity {

namespace {

bool isIdentity(const QByteArray &text)
{
    if (text.size() != 32)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// mkstemp makes the temporary file 0600, so the identity is never readable by others, not even
// for a moment; the rename replaces a damaged file whole.
bool save(const QString &path, const QByteArray &text)
{
    if (!folders::makePath(QFileInfo(path).absolutePath()))
        return false;
    QByteArray name = atomicfile::temporaryTemplate(path);
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    // close() stands first so that the descriptor is released even when writing failed.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(name.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

} // namespace

QString filePath()
{
    return standardpaths::applicationSupport() + QStringLiteral("/Tintora/StoreIdentity");
}

QString current()
{
    const QString path = filePath();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Reads more than the 32 digits, so a trailing newline can be trimmed and 33 digits fail
        // the length test.
        const QByteArray text = file.read(64).trimmed();
        if (isIdentity(text))
            return QString::fromLatin1(text);
    }
    // Four 32-bit words are 16 bytes, which toHex() turns into the 32 lower-case digits
    // isIdentity() demands.
    quint32 words[4];
    QRandomGenerator::system()->generate(std::begin(words), std::end(words));
    const QByteArray text = QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
    if (!save(path, text)) {
        qCWarning(lcStore) << "The store identity could not be saved";
        return QString();
    }
    return QString::fromLatin1(text);
}

} // namespace storeidentity
