#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>

// Whole-file writes that never leave a half-written file: the bytes go to a temporary file in the
// same folder, which is then renamed over the target.
namespace atomicfile {

// Writes atomically, creating missing parent folders. An existing file's permissions are kept.
// The reason of a failure names the file and what the system said.
Result<void> write(const QString &path, const QByteArray &bytes);

// Writes `bytes` as write() does on a worker thread while meanwhile() runs on the calling thread
// (where GUI work may go); returns the write's result once both are done, also when meanwhile()
// throws. Empty bytes stand for contents that could not be encoded: a failure, nothing written.
// Two durable writes overlapped this way wait for the disk about once, not one after the other.
Result<void> writeAlongside(const QString &path, const QByteArray &bytes,
                            const std::function<void()> &meanwhile);

// The process umask, read once from the kernel without changing it; new files get 0666 or
// 0777 minus it.
mode_t processUmask();

// A mkstemp() template for a temporary file beside path, of the one pattern below.
QByteArray temporaryTemplate(const QString &path);

// The one pattern of the temporary names, so walkers of a folder (the backup) can skip them.
bool isTemporaryName(const QString &fileName);

// Removes the temporary files a killed writer of that one file left beside it. Only for files whose
// writers are all stopped or locked out meanwhile: a live writer's temporary file looks the same.
void removeLeftoverTemporariesOf(const QString &file);

} // namespace atomicfile
