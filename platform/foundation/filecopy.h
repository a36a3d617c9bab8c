#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace filecopy {

// Copies one regular file to a path that must not exist yet, keeping its mode. The bytes go
// in-kernel into a temporary file beside the target, which is renamed to it only when whole, so a
// process killed meanwhile never leaves a short copy under the target's name (the temporary one is
// recognised by atomicfile::isTemporaryName). A failure, logged, with the reason when it cannot.
Result<void> copyNewFile(const QString &from, const QString &to);

// Writes all of `bytes` to the open file, again after an interruption. False with errno set (ENOSPC
// for a write that took nothing) when it could not.
bool writeAll(int fd, QByteArrayView bytes);

// The start of a small file, at most `size` - 1 bytes, in one read and NUL-ended: for files such as
// those in /proc or a lock file, whose head is all that is asked. The count read, or -1.
long readStart(const QString &path, char *buffer, size_t size);

// The same copy written straight under the target's name (which must not exist), for a folder no
// one reads yet: one put in place whole or removed whole, so a short copy is never seen and the
// temporary file and rename of each file are saved. A failure, logged, when it cannot.
Result<void> copyIntoUnpublishedFolder(const QString &from, const QString &to);

// The same copy with both sides named relative to open folders, so a walk over many files does
// not look up each whole path again. `from` and `to` are the whole paths, for the messages only.
Result<void> copyIntoUnpublishedFolderAt(int fromFolder, int toFolder, const QByteArray &name,
                                         const QString &from, const QString &to);

struct FolderEntry
{
    enum Kind { File, Folder, Link, Other };
    QByteArray name;
    Kind kind = Other;
};

enum class ListOrder { ByName, AsStored };

// Whose read position a listing moves: a descriptor of its own (the caller's keeps its position),
// or the caller's, for a caller that opened the folder to list it once and reaches its entries by
// name only (the *at calls): that saves opening and closing the folder a second time, which a warm
// start's backup check did for every folder it lists.
enum class ListPosition { Kept, Used };

// The entries of an open folder, "." and ".." left out, in byte order of their names (or in the
// folder's own order, for a caller that visits each entry alone and need not pay for the sort). Each
// kind comes from the listing itself, or from fstatat (not following links) on file systems that do
// not give it there, so a listing costs no lookup per entry. None, errno kept, when it cannot be read.
std::optional<std::vector<FolderEntry>> listFolder(int folder, ListOrder order = ListOrder::ByName,
                                                   ListPosition position = ListPosition::Kept);

} // namespace filecopy
