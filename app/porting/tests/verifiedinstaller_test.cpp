/*
 * Installs zip archives over an old backup in a temporary folder and checks both the reported
 * outcome and the files left on disk. The fixture lays out the old backup and a folder beside it,
 * a test fills a ZipWriter, and the installer gets the written archive with a list of digests and
 * the size limits. Refusals are judged by comparing snapshots of the tree from before and after. A
 * separate test covers the step that yields such a list, where a signed manifest is turned into
 * file digests only if signature and shape are both right.
 */
#include "crypto/crypto.h"
#include "testsupport/testsigning.h"
#include "testsupport/zipwriter.h"
#include "verifiedinstaller.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using porting::ArchiveCaps;
using porting::InstallOutcome;
using porting::ManifestFiles;
using testsupport::ZipWriter;

namespace {

const QString kVersion = QStringLiteral("10.8.1");
const QByteArray kAssets = "new assets bytes";
const QByteArray kImage = "new image bytes";

// Gives lower-case digits, the form the installer compares with: the same digest in upper case is
// refused as a mismatch in one of the cases below.
QString hex(const QByteArray &data)
{
    return QString::fromLatin1(crypto::sha256(data).toHex());
}

// Creates the parent folders first, because opening a QFile for writing does not. It returns void
// since ASSERT_TRUE leaves the function with a plain return.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty bytes. The contents expected in these tests are not
// empty, so a missing file still fails the comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry below root without following links: path -> kind and bytes (or the link's target).
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> entries;
    // Hidden and System are included so that leftover dot files and links with no target are
    // listed too. Without FollowSymlinks the iterator does not descend into linked folders.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString key = QDir(root).relativeFilePath(info.filePath());
        // Links have to be tested first, because isDir() answers for the target and a link to a
        // folder would be recorded as a folder.
        if (info.isSymLink())
            entries.insert(key, "link:" + info.symLinkTarget().toUtf8());
        else if (info.isDir())
            entries.insert(key, "folder");
        else
            entries.insert(key, "file:" + readFile(info.filePath()));
    }
    return entries;
}

// The good archive's two files, as the manifest lists them.
ManifestFiles goodFiles()
{
    // Paths are relative to the version folder, so the archive's "10.8.1/" prefix does not appear
    // in them.
    return {{QStringLiteral("Resources/Assets.car"), hex(kAssets)},
            {QStringLiteral("MAGUIResources/sub/x.png"), hex(kImage)}};
}

// Adds four entries, two folders and two files, which matters for the entry limit. MAGUIResources
// has no folder entries of its own, so the installer has to create that path from the file name.
void addGood(ZipWriter &zip)
{
    zip.addFolder("10.8.1/");
    zip.addFolder("10.8.1/Resources/");
    zip.addFile("10.8.1/Resources/Assets.car", kAssets);
    zip.addFile("10.8.1/MAGUIResources/sub/x.png", kImage);
}

// A home with an old backup at Tintora/Qorv/10.8.1 and a folder beside Qorv that nothing may reach.
class VerifiedInstaller : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        parent = root.path() + "/Tintora/Qorv";
        finalFolder = parent + "/" + kVersion;
        writeFile(finalFolder + "/Resources/Assets.car", "old assets");
        writeFile(finalFolder + "/MAGUIResources/sub/x.png", "old image");
        writeFile(root.path() + "/outside/keep", "keep");
        // The archive lies outside the parent folder, so it does not show up in listings or
        // snapshots of that folder.
        archive = root.path() + "/download.zip";
    }

    // The default limits are 1000 entries and 1048576 bytes, far above what the small archives
    // need, so only the cases that lower them can run into them.
    porting::InstallResult install(const ZipWriter &zip, const ManifestFiles &files = goodFiles(),
                                   ArchiveCaps caps = {1000, 1 << 20})
    {
        // EXPECT and not ASSERT, since this function returns a value.
        EXPECT_TRUE(zip.writeTo(archive));
        return porting::installVerifiedArchive(archive, kVersion, parent, files, caps);
    }

    // Each test gets its own folder, which is deleted together with the fixture.
    QTemporaryDir root;
    QString parent;
    QString finalFolder;
    QString archive;
};

TEST_F(VerifiedInstaller, installsTheVersionFolder_whenEveryFileMatches)
{
    ZipWriter zip;
    addGood(zip);
    // An entry of another version is no reason to refuse the archive; it is left out, as the
    // listing of the parent folder below shows.
    zip.addFile("10.9.0/Resources/Assets.car", "another version, never unpacked");
    const porting::InstallResult result = install(zip);
    ASSERT_EQ(result.outcome, InstallOutcome::Installed) << result.detail.toStdString();
    EXPECT_EQ(readFile(finalFolder + "/Resources/Assets.car"), kAssets);
    EXPECT_EQ(readFile(finalFolder + "/MAGUIResources/sub/x.png"), kImage);
    // Only the new backup remains: no parked copy, no staging folder, no other version.
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{kVersion});
    EXPECT_EQ(readFile(root.path() + "/outside/keep"), "keep");
}

// A file that the manifest does not list is neither installed nor a reason for refusal. It is
// reported by its path relative to the version folder.
TEST_F(VerifiedInstaller, dropsAndReportsUnlistedFiles_whenTheRestMatches)
{
    ZipWriter zip;
    addGood(zip);
    zip.addFile("10.8.1/Resources/extra.plist", "not in the manifest");
    const porting::InstallResult result = install(zip);
    ASSERT_EQ(result.outcome, InstallOutcome::Installed) << result.detail.toStdString();
    EXPECT_EQ(result.dropped, QStringList{"Resources/extra.plist"});
    EXPECT_FALSE(QFileInfo::exists(finalFolder + "/Resources/extra.plist"));
    EXPECT_EQ(readFile(finalFolder + "/Resources/Assets.car"), kAssets);
}

// Every refusal leaves the old backup and everything around it as it was.
TEST_F(VerifiedInstaller, refusesAndLeavesEverythingAsItWas_whenTheArchiveIsUnsafeOrWrong)
{
    struct Case
    {
        const char *name;
        std::function<void(ZipWriter &)> build;
        InstallOutcome expected;
        // The cases are filled in by position, so one that brings its own files has to spell out
        // the limits as well, even when they equal these.
        ArchiveCaps caps = {1000, 1 << 20};
        ManifestFiles files = goodFiles();
    };
    // Most cases take the good archive and add one fault, or keep it and change the limits or the
    // digests. The limits are missed by the smallest step: four entries against a cap of 3, and 16
    // + 15 = 31 bytes against a cap of 30.
    const std::vector<Case> cases = {
        {"parent component",
         [](ZipWriter &z) {
             // The good entries come first and would pass alone, so a bad name at the end has to
             // stop the whole install before anything is replaced. The name also lies outside the
             // version folder, where harmless entries are just left out.
             addGood(z);
             z.addFile("../x", "escape");
         },
         InstallOutcome::UnsafeName},
        {"absolute name",
         [](ZipWriter &z) {
             addGood(z);
             z.addFile("/abs", "escape");
         },
         InstallOutcome::UnsafeName},
        {"parent inside the version folder",
         [](ZipWriter &z) {
             // Starts with the version folder, so a check of the prefix alone would accept it, but
             // the two steps up lead out of it.
             addGood(z);
             z.addFile("10.8.1/../../x", "escape");
         },
         InstallOutcome::UnsafeName},
        {"backslash",
         [](ZipWriter &z) {
             addGood(z);
             z.addFile("10.8.1\\..\\..\\x", "escape");
         },
         InstallOutcome::UnsafeName},
        {"control character",
         [](ZipWriter &z) {
             addGood(z);
             z.addFile("10.8.1/Resources/a\nb", "x");
         },
         InstallOutcome::UnsafeName},
        {"symlink",
         [](ZipWriter &z) {
             // Counted from Resources, four steps up reach the temporary root, so the link would
             // point at the folder that has to stay untouched.
             addGood(z);
             z.addSymlink("10.8.1/Resources/link", "../../../../outside");
         },
         InstallOutcome::UnsafeFileType},
        {"file written through a symlink",
         [](ZipWriter &z) {
             addGood(z);
             // From the version folder three steps up reach the same outside folder, and the next
             // entry would be written through the link. The expected outcome is the one for names,
             // not the one for file types.
             z.addSymlink("10.8.1/out", "../../../outside");
             z.addFile("10.8.1/out/planted", "escape");
         },
         InstallOutcome::UnsafeName},
        {"wrong digest",
         [](ZipWriter &z) {
             // The name is listed but the bytes differ from those its digest was made from, while
             // the second file is correct. One mismatch is enough to refuse everything.
             z.addFile("10.8.1/Resources/Assets.car", "tampered");
             z.addFile("10.8.1/MAGUIResources/sub/x.png", kImage);
         },
         InstallOutcome::DigestMismatch},
        {"upper-case digest in the manifest",
         addGood,
         InstallOutcome::DigestMismatch,
         {1000, 1 << 20},
         {{"Resources/Assets.car", hex(kAssets).toUpper()}, {"MAGUIResources/sub/x.png", hex(kImage)}}},
        {"no version folder", [](ZipWriter &z) { z.addFile("10.9.0/Resources/Assets.car", kAssets); },
         InstallOutcome::NoVersionFolder},
        {"a file named like the version folder", [](ZipWriter &z) { z.addFile("10.8.1", kAssets); },
         InstallOutcome::NoVersionFolder},
        {"more entries than the cap", addGood, InstallOutcome::OverCaps, {3, 1 << 20}},
        {"more bytes than the cap",
         addGood,
         InstallOutcome::OverCaps,
         {1000, kAssets.size() + kImage.size() - 1}},
    };
    // Taken once for all cases, because each has to leave the tree as it found it; a change left
    // by one case would also fail those after it.
    const QMap<QString, QByteArray> before = snapshot(root.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZipWriter zip;
        c.build(zip);
        ASSERT_TRUE(zip.writeTo(archive));
        const porting::InstallResult result =
            porting::installVerifiedArchive(archive, kVersion, parent, c.files, c.caps);
        EXPECT_EQ(result.outcome, c.expected) << result.detail.toStdString();
        QMap<QString, QByteArray> after = snapshot(root.path());
        // The archive is written anew for each case and was not there for the first snapshot, so
        // it is taken out of the comparison.
        after.remove("download.zip");
        QMap<QString, QByteArray> expected = before;
        expected.remove("download.zip");
        EXPECT_EQ(after, expected);
    }
}

TEST_F(VerifiedInstaller, refusesWithoutTouchingTheBackup_whenTheDownloadIsAnErrorPage)
{
    // The snapshot of the parent folder is enough here, as the downloaded page is written outside
    // it.
    const QMap<QString, QByteArray> before = snapshot(parent);
    writeFile(archive, "<html><body>502 Bad Gateway</body></html>\n");
    const porting::InstallResult result =
        porting::installVerifiedArchive(archive, kVersion, parent, goodFiles(), {1000, 1 << 20});
    EXPECT_EQ(result.outcome, InstallOutcome::NotAnArchive);
    EXPECT_EQ(snapshot(parent), before);
}

TEST_F(VerifiedInstaller, putsTheParkedBackupBackFirst_whenASwapWasInterrupted)
{
    // The old backup is parked and the final folder is missing: the only copy is "temp".
    ASSERT_TRUE(QDir().rename(finalFolder, parent + "/temp"));
    // Snapshot keys are relative to the folder given, so this one can later be compared with the
    // final folder after the move back.
    const QMap<QString, QByteArray> parked = snapshot(parent + "/temp");

    {
        SCOPED_TRACE("refused archive");
        ZipWriter zip;
        zip.addFile("10.8.1/Resources/Assets.car", "tampered");
        // The archive is refused, yet the parked copy must be back under its proper name and
        // "temp" gone. Restoring therefore cannot depend on a successful install.
        EXPECT_EQ(install(zip).outcome, InstallOutcome::DigestMismatch);
        EXPECT_EQ(snapshot(finalFolder), parked);
        EXPECT_FALSE(QFileInfo::exists(parent + "/temp"));
    }
    // Works only because the first block left the backup in the final folder again; it is parked a
    // second time for the archive that passes.
    ASSERT_TRUE(QDir().rename(finalFolder, parent + "/temp"));
    {
        SCOPED_TRACE("good archive");
        ZipWriter zip;
        addGood(zip);
        EXPECT_EQ(install(zip).outcome, InstallOutcome::Installed);
        EXPECT_EQ(readFile(finalFolder + "/Resources/Assets.car"), kAssets);
        EXPECT_FALSE(QFileInfo::exists(parent + "/temp"));
    }
}

TEST(VerifiedManifest, answersTheFiles_onlyWhenTheSignatureVerifiesAndTheShapeIsRight)
{
    const testsupport::RsaKeyPair key = testsupport::makeRsaKeyPair();
    const testsupport::RsaKeyPair foreign = testsupport::makeRsaKeyPair();
    ASSERT_FALSE(key.publicPem.isEmpty());
    // The extra "other" key shows that unknown members are accepted beside "files". The digest
    // "ab" is far shorter than a real one, and it is returned as it stands.
    const QByteArray manifest = R"({"files": {"Resources/Assets.car": "ab"}, "other": 1})";
    // The signature covers the exact bytes of the manifest and is passed on as Base64 text.
    const QByteArray signature = crypto::base64Encode(testsupport::signRsaSha256(manifest, key.privatePem));
    struct Case
    {
        const char *name;
        QByteArray manifest;
        QByteArray signature;
        bool verified;
    };
    // Signs the malformed manifests with the right key, so that their refusal can only come from
    // their content and not from the signature.
    const auto signedBy = [&](const QByteArray &m) {
        return crypto::base64Encode(testsupport::signRsaSha256(m, key.privatePem));
    };
    // The changed manifest keeps the signature of the first one, so valid JSON of the right shape
    // is still refused. White space around the Base64 text is tolerated, as a file saved with line
    // ends would have it.
    const std::vector<Case> cases = {
        {"signed", manifest, signature, true},
        {"white space and line ends around the Base64", manifest, " \r\n" + signature + "\n\t ", true},
        {"foreign key", manifest,
         crypto::base64Encode(testsupport::signRsaSha256(manifest, foreign.privatePem)), false},
        {"changed manifest", R"({"files": {"Resources/Assets.car": "cd"}, "other": 1})", signature, false},
        {"not Base64", manifest, "@@not base64@@", false},
        {"empty signature", manifest, "", false},
        {"not JSON", "files", signedBy("files"), false},
        {"top level not an object", "[1]", signedBy("[1]"), false},
        {"empty object", "{}", signedBy("{}"), false},
        {"no files", R"({"other": {}})", signedBy(R"({"other": {}})"), false},
        {"files not an object", R"({"files": ["a"]})", signedBy(R"({"files": ["a"]})"), false},
        {"a digest not a text", R"({"files": {"a/b": 1}})", signedBy(R"({"files": {"a/b": 1}})"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ManifestFiles> files =
            porting::verifiedManifestFiles(c.manifest, c.signature, key.publicPem);
        EXPECT_EQ(files.has_value(), c.verified);
        // The list is compared only when one was expected and returned; a wrong answer in either
        // direction is already reported by the check above.
        if (files && c.verified) {
            EXPECT_EQ(*files, (ManifestFiles{{"Resources/Assets.car", "ab"}}));
        }
    }
}

} // namespace
