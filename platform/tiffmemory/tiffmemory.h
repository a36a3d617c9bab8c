#pragma once

#include <QByteArray>
#include <tiffio.h>

// libtiff over a byte array in memory, for reading and writing TIFF files with several images
// without temporary files. libtiff's own messages go to the debug log, never to standard error.
namespace tiffmemory {

struct Buffer
{
    QByteArray bytes;
    qint64 position = 0;
};

// The buffer must outlive the handle; close it with TIFFClose. Null when libtiff refuses.
TIFF *open(Buffer &buffer, const char *mode);

bool isTiff(const QByteArray &bytes);

} // namespace tiffmemory
