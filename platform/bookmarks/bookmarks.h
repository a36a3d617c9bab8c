#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Bookmarks: data that finds a file or folder again. One names the item's path, device and inode;
// resolving it finds the path again and calls it stale when another item (another inode) stands
// there now. The platform's creation and resolution flags are accepted; security-scoped access is
// only counted, as this platform grants file access by permissions alone.
namespace bookmarks {

enum Option : unsigned {
    kResolutionWithoutUI = 0x100,
    kResolutionWithoutMounting = 0x200,
    kResolutionWithSecurityScope = 0x400,
    kCreationWithSecurityScope = 0x800,
};

struct Resolved
{
    QString path;
    bool stale = false;
};

// None (and why) when nothing exists at the path.
std::optional<QByteArray> create(const QString &path, unsigned options = 0, QString *error = nullptr);
// None (and why) for data that is no bookmark or whose item is gone.
std::optional<Resolved> resolve(const QByteArray &data, unsigned options = 0, QString *error = nullptr);

// Security-scoped access: counted per path; start answers whether the path exists.
bool startAccessingSecurityScopedResource(const QString &path);
void stopAccessingSecurityScopedResource(const QString &path);
int securityScopedAccessCount(const QString &path);

} // namespace bookmarks
