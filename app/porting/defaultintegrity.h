#pragma once

#include "verifiedinstaller.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The check of the host's resource files after "Default" was applied: a signed manifest of the
// host's own files for its version is fetched over HTTPS and compared with the host. The check
// fails open: only a verified manifest whose files differ counts as failed.
namespace porting {

// The registered defaults of the check and the repair (user defaults of the application's domain).
namespace integritykeys {
inline constexpr char kManifestServer[] = "DefaultIntegrityManifestServer";
inline constexpr char kArchiveServer[] = "DefaultIntegrityArchiveServer";
inline constexpr char kSupportEmail[] = "DefaultIntegritySupportEmail";
inline constexpr char kArchiveMaxEntries[] = "DefaultIntegrityArchiveMaxEntries";
inline constexpr char kArchiveMaxBytes[] = "DefaultIntegrityArchiveMaxBytes";
inline constexpr char kDefaultIntegrityFailed[] = "defaultIntegrityFailed";
} // namespace integritykeys

struct IntegritySettings
{
    QString manifestServer;
    QString archiveServer;
    QString supportEmail;
    ArchiveCaps caps;

    // Registers the built-in values; stored values win over them.
    static void registerDefaults();
    static IntegritySettings current();
};

// Base + "/manifests/Default-<version>.json" and that + ".sig"; the archive base + "/logic_<version>/".
// None unless the result is an https URL.
std::optional<QString> manifestUrl(const QString &base, const QString &version);
std::optional<QString> archiveUrl(const QString &base, const QString &version);

// The application resource "public.pem"; none, after printing "❌ Failed to load PEM file", when it
// is missing or unreadable.
std::optional<QByteArray> loadPublicKey(const QString &name);

struct IntegrityResult
{
    bool ok = true;
    int mismatchCount = 0;
    // The verified manifest's files, when there was one; the repair installs against these.
    std::optional<ManifestFiles> files;
};

// Runs the check for the host's version; done runs once, on the main thread (at once when there is
// no version or no usable URL). The downloads run on the main thread's event loop, the file digests
// on a worker. Callers holding objects that may go meanwhile guard them in done.
void checkDefaultIntegrity(std::function<void(const IntegrityResult &)> done);

} // namespace porting
