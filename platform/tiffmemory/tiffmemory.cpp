/*
 * Lets libtiff treat a byte array as a file: open() passes the Buffer as the client handle,
 * together with callbacks that work on it. Buffer::position is the file offset they share:
 * seekProc sets it, and readProc and writeProc move it on.
 */
#include "tiffmemory.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

Q_LOGGING_CATEGORY(lcTiff, "tintora.tiff")

namespace {

// Copies what is left when less than `size` remains: with 10 bytes and position 8, a request for 4
// gives 2. A position past the end gives 0.
tmsize_t readProc(thandle_t h, void *buffer, tmsize_t size)
{
    auto *b = static_cast<tiffmemory::Buffer *>(h);
    const qint64 n = std::max<qint64>(0, std::min<qint64>(size, b->bytes.size() - b->position));
    if (n > 0)
        std::memcpy(buffer, b->bytes.constData() + b->position, size_t(n));
    b->position += n;
    return tmsize_t(n);
}

tmsize_t writeProc(thandle_t h, void *buffer, tmsize_t size)
{
    auto *b = static_cast<tiffmemory::Buffer *>(h);
    const qint64 end = b->position + size;
    // Grows only when the write passes the end, so libtiff can go back and patch earlier offsets
    // in place.
    if (end > b->bytes.size())
        b->bytes.resize(end);
    std::memcpy(b->bytes.data() + b->position, buffer, size_t(size));
    b->position = end;
    return size;
}

toff_t seekProc(thandle_t h, toff_t offset, int whence)
{
    auto *b = static_cast<tiffmemory::Buffer *>(h);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = b->position;
    else if (whence == SEEK_END)
        base = b->bytes.size();
    // toff_t is unsigned, so a step back of 4 arrives as a huge number; the cast makes it -4
    // again.
    const qint64 to = base + qint64(offset);
    if (to < 0)
        return toff_t(-1);
    b->position = to;
    return toff_t(to);
}

// Nothing to release: the caller owns the Buffer and can use its bytes after TIFFClose.
int closeProc(thandle_t)
{
    return 0;
}
toff_t sizeProc(thandle_t h)
{
    return toff_t(static_cast<tiffmemory::Buffer *>(h)->bytes.size());
}
// Zero tells libtiff that mapping is not available, so it reads through readProc.
int mapProc(thandle_t, void **, toff_t *)
{
    return 0;
}
void unmapProc(thandle_t, void *, toff_t)
{}

void message(const char *module, const char *fmt, va_list ap)
{
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    qCDebug(lcTiff).noquote() << "libtiff:" << (module ? module : "") << text;
}

} // namespace

namespace tiffmemory {

TIFF *open(Buffer &buffer, const char *mode)
{
    // The handlers are global to libtiff, so one installation serves later handles too.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(message);
        TIFFSetWarningHandler(message);
    });
    return TIFFClientOpen("memory", mode, &buffer, readProc, writeProc, seekProc, closeProc, sizeProc,
                          mapProc, unmapProc);
}

bool isTiff(const QByteArray &bytes)
{
    // Classic and BigTIFF, either byte order.
    return bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)) ||
           bytes.startsWith(QByteArray("II+\0", 4)) || bytes.startsWith(QByteArray("MM\0+", 4));
}

} // namespace tiffmemory
