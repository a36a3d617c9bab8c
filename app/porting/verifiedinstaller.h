#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// Installing the host's own resource archive as the backup of one host version. The archive comes
// from the network, so nothing in it is trusted: its names are checked before anything is unpacked,
// it is unpacked into a new staging folder only, every unpacked file must be a plain file listed in
// the verified manifest with the same digest, and the old backup is only replaced by a swap that
// never loses the last copy.
namespace porting {

// A manifest's "files": file key ("Resources/Assets.car") -> SHA-256 in lower-case hexadecimal.
using ManifestFiles = QHash<QString, QString>;

// The manifest's "files" when the signature (Base64 text, white space around it ignored) verifies
// over the manifest's exact bytes with the PEM public key, and the manifest is an object whose
// "files" is a non-empty object of texts to texts. None otherwise.
std::optional<ManifestFiles> verifiedManifestFiles(const QByteArray &manifest, const QByteArray &signature,
                                                   const QByteArray &publicKeyPem);

struct ArchiveCaps
{
    qint64 maxEntries = 0; // entries in the archive's listing, folders included
    qint64 maxBytes = 0;   // uncompressed bytes, as listed and as unpacked
};

enum class InstallOutcome {
    Installed,
    NotAnArchive,    // unzip cannot list it (an HTML error page, a truncated download)
    UnsafeName,      // an absolute name, a ".." component, a backslash or a control character
    OverCaps,        // more entries or bytes than the caps
    NoVersionFolder, // nothing below "<version>/"
    UnsafeFileType,  // a symlink, device, FIFO or socket
    DigestMismatch,  // a listed file whose digest differs
    Failed,          // the staging folder, the unpacking or the swap failed
};

struct InstallResult
{
    InstallOutcome outcome = InstallOutcome::Failed;
    QString detail;      // what was refused, for the log
    QStringList dropped; // files unpacked but not in the manifest, left out of the backup
    bool ok() const { return outcome == InstallOutcome::Installed; }
};

// Installs "<version>/" of the archive as <parentFolder>/<version>. <parentFolder>/temp parks the old
// backup during the swap; an interrupted swap (temp present, final missing) is put back first.
// Whatever the outcome, nothing is written outside a staging folder made inside parentFolder, and
// on any refusal the old backup is left as it was.
InstallResult installVerifiedArchive(const QString &archivePath, const QString &version,
                                     const QString &parentFolder, const ManifestFiles &files,
                                     const ArchiveCaps &caps);

} // namespace porting
