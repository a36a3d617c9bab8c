/*
 * Turns a signed manifest and a downloaded zip into one version folder on disk. The caller first
 * gets a key-to-digest table from verifiedManifestFiles, then hands it to installVerifiedArchive,
 * which reads the zip's listing, unpacks the version folder into staging, compares the result with
 * the table and swaps it in by renames. Each stage relies on the one before it: names and declared
 * sizes are judged before unpacking, file types and digests before the old folder is touched.
 * Helpers return an empty optional to mean "carry on" and a filled InstallResult to stop.
 */
#include "verifiedinstaller.h"

#include "crypto/crypto.h"
#include "portinglogging.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace porting {

namespace {

// Ten minutes for each unzip run, not for the whole install, which starts unzip up to three times.
constexpr int kUnzipTimeoutMs = 10 * 60 * 1000;

// A default Run means failure: unzip did not start, or it ran out of time. Output may be present
// with ok false, so callers test ok before relying on it.
struct Run
{
    bool ok = false;
    QByteArray output;
};

// unzip is run from an argument vector, never through a shell, so no archive or folder name can
// change what it does.
Run runUnzip(const QStringList &arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral("unzip"));
    process.setArguments(arguments);
    // Warnings on standard error stay out of the output, which is parsed as one entry name per
    // line.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    if (!process.waitForStarted() || !process.waitForFinished(kUnzipTimeoutMs)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while its
        // child still runs.
        process.waitForFinished();
        return {};
    }
    Run run;
    run.output = process.readAllStandardOutput();
    // unzip's exit code 1, which means it finished with warnings, counts as a failure too.
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

// The listing shows a control character as "^" and a letter, so a caret is refused with them.
bool isUnsafeName(const QByteArray &name)
{
    if (name.isEmpty() || name.startsWith('/') || name.contains('\\') || name.contains('^'))
        return true;
    for (const char c : name) {
        // Without the cast, a platform with signed char would see UTF-8 bytes from 0x80 up as
        // negative and refuse accented names as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    }
    // Whole components are compared: "a/../b" is refused, while "a..b" passes.
    for (const QByteArray &component : name.split('/')) {
        if (component == "..")
            return true;
    }
    return false;
}

InstallResult refused(InstallOutcome outcome, const QString &detail)
{
    qCWarning(lcPorting) << "Resource archive refused:" << detail;
    InstallResult result;
    result.outcome = outcome;
    result.detail = detail;
    return result;
}

// Checks the listing before anything is unpacked.
std::optional<InstallResult> checkListing(const QString &archivePath, const QString &version,
                                          const ArchiveCaps &caps)
{
    const Run names = runUnzip({QStringLiteral("-Z1"), archivePath});
    if (!names.ok)
        return refused(InstallOutcome::NotAnArchive, QStringLiteral("not a zip archive"));
    QList<QByteArray> entries = names.output.split('\n');
    // The listing ends in a newline, so "a\nb\n" splits into "a", "b" and an empty piece. Just
    // that last piece is dropped; an empty name elsewhere is refused by isUnsafeName.
    if (!entries.isEmpty() && entries.last().isEmpty())
        entries.removeLast();
    if (qint64(entries.size()) > caps.maxEntries)
        return refused(InstallOutcome::OverCaps, QStringLiteral("%1 entries").arg(entries.size()));

    QSet<QByteArray> seen;
    QSet<QByteArray> folders; // every folder an entry lies in, as "a/b/"
    bool hasVersionFolder = false;
    // The slash keeps version 12.0.1 from being matched by an entry such as "12.0.10/x".
    const QByteArray versionPrefix = version.toUtf8() + '/';
    for (const QByteArray &entry : entries) {
        if (isUnsafeName(entry))
            return refused(InstallOutcome::UnsafeName, QString::fromUtf8(entry));
        if (seen.contains(entry))
            return refused(InstallOutcome::UnsafeName,
                           QStringLiteral("duplicate ") + QString::fromUtf8(entry));
        seen.insert(entry);
        if (entry.startsWith(versionPrefix))
            hasVersionFolder = true;
        // For "a/b/c" this adds "a/" and "a/b/". For the folder entry "a/b/" it adds only "a/",
        // because the loop stops at a slash that ends the name.
        for (qsizetype slash = entry.indexOf('/'); slash >= 0 && slash + 1 < entry.size();
             slash = entry.indexOf('/', slash + 1))
            folders.insert(entry.left(slash + 1));
    }
    // A file entry that is also a folder of another entry could be a link to outside the staging
    // folder that the other entry is written through.
    for (const QByteArray &entry : entries) {
        // With entries "a" and "a/b", the folder set holds "a/", so "a" is refused. This needs its
        // own loop after the set is complete, since "a/b" may be listed before "a".
        if (!entry.endsWith('/') && folders.contains(entry + '/'))
            return refused(InstallOutcome::UnsafeName,
                           QStringLiteral("entry below a file: ") + QString::fromUtf8(entry));
    }

    // "N files, B bytes uncompressed, C bytes compressed: ..."
    const Run totals = runUnzip({QStringLiteral("-Zt"), archivePath});
    static const QRegularExpression totalsPattern(
        QStringLiteral("(\\d+) files?, (\\d+) bytes? uncompressed"));
    // From "3 files, 1200 bytes uncompressed" the second capture is 1200. The total covers the
    // whole archive, including entries outside the version folder.
    const QRegularExpressionMatch match = totalsPattern.match(QString::fromUtf8(totals.output));
    if (!totals.ok || !match.hasMatch())
        return refused(InstallOutcome::NotAnArchive, QStringLiteral("no totals in the listing"));
    // A number too large for qint64 leaves numberOk false and is refused as over the cap, rather
    // than being read as 0.
    bool numberOk = false;
    const qint64 bytes = match.captured(2).toLongLong(&numberOk);
    if (!numberOk || bytes > caps.maxBytes)
        return refused(InstallOutcome::OverCaps, QStringLiteral("%1 bytes").arg(match.captured(2)));

    if (!hasVersionFolder)
        return refused(InstallOutcome::NoVersionFolder, QStringLiteral("no folder %1/").arg(version));
    return std::nullopt;
}

// Walks the unpacked folder without following links: only folders and plain files, each file
// listed with the same digest. Unlisted files are removed and reported.
std::optional<InstallResult> checkUnpacked(const QString &root, const ManifestFiles &files,
                                           const ArchiveCaps &caps, QStringList *dropped)
{
    namespace fs = std::filesystem;
    // The error_code overloads report failures here instead of throwing. An error ends the loop
    // just as reaching the end does, so it has to be tested again after the loop.
    std::error_code error;
    const fs::path rootPath(root.toStdString());
    QStringList unlisted;
    qint64 bytes = 0;
    for (fs::recursive_directory_iterator it(rootPath, error), end; !error && it != end;
         it.increment(error)) {
        // symlink_status describes the link itself, so a link to a folder or a plain file fails
        // both type tests below and is refused.
        const fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        // The path relative to the version folder with forward slashes, such as
        // "Resources/Assets.car", which is the form of the manifest's keys.
        const QString key = QString::fromStdString(it->path().lexically_relative(rootPath).generic_string());
        if (fs::is_directory(status))
            continue;
        if (!fs::is_regular_file(status))
            return refused(InstallOutcome::UnsafeFileType, key);
        // Counts sizes found on disk, since the listing only gave the sizes the archive declares.
        // Unlisted files count as well, because the sum is taken before the manifest lookup.
        bytes += qint64(it->file_size(error));
        if (error || bytes > caps.maxBytes)
            return refused(InstallOutcome::OverCaps, QStringLiteral("unpacked %1 bytes").arg(bytes));
        const auto listed = files.constFind(key);
        if (listed == files.constEnd()) {
            // Removal waits until the walk is over, so the folder does not change under the
            // iterator.
            unlisted.append(key);
            continue;
        }
        const std::optional<QByteArray> digest =
            crypto::sha256OfFile(QString::fromStdString(it->path().string()));
        // toHex gives lower case, so the manifest's digests must be lower case to match. A file
        // that cannot be read is treated as a mismatch.
        if (!digest || QString::fromLatin1(digest->toHex()) != listed.value())
            return refused(InstallOutcome::DigestMismatch, key);
    }
    if (error)
        return refused(InstallOutcome::Failed, QStringLiteral("cannot walk the unpacked archive"));
    for (const QString &key : std::as_const(unlisted)) {
        qCWarning(lcPorting) << "Resource archive: dropped a file the manifest does not list:" << key;
        if (!QFile::remove(root + QLatin1Char('/') + key))
            return refused(InstallOutcome::Failed, QStringLiteral("cannot drop ") + key);
    }
    *dropped = unlisted;
    return std::nullopt;
}

// QFileInfo::exists follows links and is false for a dangling one; the second test makes such a
// link count as occupying the path.
bool exists(const QString &path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// A plain rename moves a folder in one step and fails across file systems instead of copying, so a
// folder is never left half moved.
bool renamePath(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

std::optional<ManifestFiles> verifiedManifestFiles(const QByteArray &manifest, const QByteArray &signature,
                                                   const QByteArray &publicKeyPem)
{
    if (manifest.isEmpty() || signature.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> rawSignature = crypto::base64Decode(signature.trimmed());
    if (!rawSignature || rawSignature->isEmpty())
        return std::nullopt;
    // The signature is checked over the raw bytes before they are parsed, so JSON that fails
    // verification never reaches the parser.
    if (!crypto::verifyRsaSha256(manifest, *rawSignature, publicKeyPem))
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(manifest, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || document.object().isEmpty())
        return std::nullopt;
    const QJsonValue filesValue = document.object().value(QLatin1String("files"));
    if (!filesValue.isObject())
        return std::nullopt;
    ManifestFiles files;
    const QJsonObject object = filesValue.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value that is not a string rejects the whole manifest; no partial table is returned.
        if (!it.value().isString())
            return std::nullopt;
        files.insert(it.key(), it.value().toString());
    }
    return files;
}

InstallResult installVerifiedArchive(const QString &archivePath, const QString &version,
                                     const QString &parentFolder, const ManifestFiles &files,
                                     const ArchiveCaps &caps)
{
    // The version names a folder and is part of unzip's pattern: plain names only.
    static const QRegularExpression versionPattern(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z._-]*$"));
    // "12.0.1" passes; "../x", "a*" and "-d" do not, so the version cannot leave parentFolder,
    // widen unzip's pattern or be taken for an option. "temp" is kept for the parking folder.
    if (!versionPattern.match(version).hasMatch() || version == QLatin1String("temp"))
        return refused(InstallOutcome::Failed, QStringLiteral("unusable version ") + version);

    const QString finalFolder = parentFolder + QLatin1Char('/') + version;
    const QString parkingFolder = parentFolder + QLatin1String("/temp");

    // An interrupted swap left the only copy parked: put it back before anything else.
    if (exists(parkingFolder) && !exists(finalFolder)) {
        // This comes before the archive is looked at, so the backup returns even when the new
        // archive is then refused.
        if (!renamePath(parkingFolder, finalFolder))
            return refused(InstallOutcome::Failed, QStringLiteral("cannot put the parked backup back"));
        qCInfo(lcPorting) << "Put back a backup parked by an interrupted swap:" << finalFolder;
    }

    if (std::optional<InstallResult> refusal = checkListing(archivePath, version, caps))
        return *refusal;

    if (!QDir().mkpath(parentFolder))
        return refused(InstallOutcome::Failed, QStringLiteral("cannot make ") + parentFolder);
    // Staging lies inside parentFolder so that the final move can be a rename on the same file
    // system. The destructor deletes it on every return; after a successful swap the version
    // folder has already been moved out.
    QTemporaryDir staging(parentFolder + QLatin1String("/.staging-XXXXXX"));
    if (!staging.isValid())
        return refused(InstallOutcome::Failed, QStringLiteral("cannot make a staging folder"));

    if (!runUnzip({QStringLiteral("-n"), QStringLiteral("-q"), archivePath, version + QLatin1String("/*"),
                   QStringLiteral("-d"), staging.path()})
             .ok)
        return refused(InstallOutcome::Failed, QStringLiteral("unzip failed"));

    // Nothing but the version folder may be in staging (unzip was asked for nothing else).
    const QString staged = staging.path() + QLatin1Char('/') + version;
    const QFileInfo stagedInfo(staged);
    // isDir follows links, so a link to a folder has to be ruled out separately.
    if (stagedInfo.isSymLink() || !stagedInfo.isDir())
        return refused(InstallOutcome::NoVersionFolder,
                       QStringLiteral("no folder %1/ unpacked").arg(version));

    InstallResult result;
    if (std::optional<InstallResult> refusal = checkUnpacked(staged, files, caps, &result.dropped))
        return *refusal;

    // The swap: final to parking, staged to final, then parking deleted. A parked folder that is
    // still here while final exists is stale (final is the copy in use).
    if (exists(parkingFolder) && !QDir(parkingFolder).removeRecursively())
        return refused(InstallOutcome::Failed, QStringLiteral("cannot clear ") + parkingFolder);
    // Remembers whether there is an old folder to roll back to or delete; on a first install both
    // steps are skipped.
    const bool hadFinal = exists(finalFolder);
    if (hadFinal && !renamePath(finalFolder, parkingFolder))
        return refused(InstallOutcome::Failed, QStringLiteral("cannot park ") + finalFolder);
    // Between the two renames only the parking folder holds the old backup. If the process stops
    // there, the next call finds temp without a final folder and puts it back.
    if (!renamePath(staged, finalFolder)) {
        if (hadFinal && !renamePath(parkingFolder, finalFolder))
            qCCritical(lcPorting) << "The old backup stays parked at" << parkingFolder;
        return refused(InstallOutcome::Failed, QStringLiteral("cannot move the new backup in place"));
    }
    // Only a warning, because the new folder is already in place; the next install that reaches
    // the swap clears the leftover.
    if (hadFinal && !QDir(parkingFolder).removeRecursively())
        qCWarning(lcPorting) << "Could not delete the old backup at" << parkingFolder;
    result.outcome = InstallOutcome::Installed;
    return result;
}

} // namespace porting
