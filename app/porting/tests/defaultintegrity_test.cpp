/*
 * Runs the integrity check, its URL builders and the repair's archive download, using a local
 * HTTPS server where a transfer is needed. The fixture writes a fresh public key into a scratch
 * bundle, starts a 12.0.1 host and points the manifest setting at that server. A test then serves
 * a manifest with a separate signature and spins the event loop until the callback answers. Only a
 * manifest with a good signature can fail the host: when it can't be fetched or verified, the
 * result is still ok but carries no files.
 */
#include "crypto/crypto.h"
#include "defaultintegrity.h"
#include "defaultintegrityrepair.h"
#include "foundation/bundle.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "testsupport/httpstestserver.h"
#include "testsupport/portingfixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <gtest/gtest.h>

using porting::IntegrityResult;

namespace {

const QString kVersion = QStringLiteral("12.0.1");
// Built from kVersion while statics are initialised, so it must stay below it.
const QString kManifestPath = "/manifests/Default-" + kVersion + ".json";
const QByteArray kLiveAssets = "live assets of the host";

// Gives the digest in lower-case hex, the spelling a manifest has to use: the same digits in upper
// case count as a mismatch below.
QString hex(const QByteArray &data)
{
    return QString::fromLatin1(crypto::sha256(data).toHex());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT returns from this helper only; the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs the event loop until the check answers (a guard against a hang, not a speed limit).
std::optional<IntegrityResult> runCheck()
{
    // Stays empty if the guard runs out, so callers assert that it has a value before reading it.
    std::optional<IntegrityResult> answer;
    porting::checkDefaultIntegrity([&answer](const IntegrityResult &result) { answer = result; });
    const QDeadlineTimer guard(120 * 1000);
    while (!answer && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return answer;
}

QByteArray manifestOf(const QByteArray &filesJson)
{
    // filesJson is pasted in as it is and has to be valid JSON itself, such as
    // {"Resources/Assets.car": "00"}.
    return R"({"version": "12.0.1", "files": )" + filesJson + "}";
}

// A 12.0.1 host whose MAResources folder holds Assets.car, the application's public key swapped for
// one made here, and the manifest server pointed at a local HTTPS server.
class DefaultIntegrityCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        const QString resources = useScratchBundle();
        writeFile(resources + "/public.pem", key.publicPem);
        Utility &utility = startWithHost(kVersion);
        ASSERT_EQ(utility.getLogicProVersionStr(), kVersion);
        assetsPath = utility.logicProFrameworkPaths().value(0) + "/Assets.car";
        writeFile(assetsPath, kLiveAssets);
        EXPECT_TRUE(UserDefaults::standard().setObject(porting::integritykeys::kManifestServer,
                                                       PlistValue(server.baseUrl())));
    }

    // Drops the routes of the previous case, then serves the manifest with the given status and
    // its signature with 200. The 404 case therefore has a good signature beside a missing
    // manifest.
    void serve(const QByteArray &manifest, const QByteArray &signature, int status = 200)
    {
        server.clearRoutes();
        server.setRoute(kManifestPath, {status, manifest});
        server.setRoute(kManifestPath + ".sig", {200, signature});
    }

    QByteArray signedBy(const testsupport::RsaKeyPair &signer, const QByteArray &manifest)
    {
        return crypto::base64Encode(testsupport::signRsaSha256(manifest, signer.privatePem));
    }

    HttpsTestServer server;
    const testsupport::RsaKeyPair key = testsupport::makeRsaKeyPair();
    QString assetsPath;
};

TEST_F(DefaultIntegrityCheck, failsOnlyForAVerifiedManifestWhoseFilesDiffer)
{
    // A complete key pair, but not the one in public.pem: its signatures are well formed and still
    // have to be refused.
    const testsupport::RsaKeyPair foreign = testsupport::makeRsaKeyPair();
    const QByteArray live = hex(kLiveAssets).toLatin1();
    const QByteArray changed =
        manifestOf(R"({"Resources/Assets.car": ")" + hex("shipped assets").toLatin1() + "\"}");
    struct Case
    {
        const char *name;
        QByteArray manifest;
        std::function<QByteArray(const QByteArray &)> sign;
        int status;
        bool ok;
        int count;
        // Whether the result carries the manifest's files. This is separate from ok: a bad
        // signature gives ok without files, a differing Assets.car gives files without ok.
        bool verified;
    };
    const auto ours = [&](const QByteArray &m) {
        return signedBy(key, m);
    };
    // Entries the check can't place are skipped, not counted: "Assets.car" names no folder,
    // "Elsewhere" is unknown, and paths that are absolute or climb out are passed over. A listed
    // file missing from a known folder does count, as one mismatch.
    const std::vector<Case> cases = {
        {"manifest answers 404", changed, ours, 404, true, 0, false},
        {"empty manifest body", "", ours, 200, true, 0, false},
        {"bad signature over a changed file", changed, [](const QByteArray &) { return QByteArray("AAAA"); },
         200, true, 0, false},
        {"foreign signature over a changed file", changed,
         [&](const QByteArray &m) { return signedBy(foreign, m); }, 200, true, 0, false},
        {"Assets.car differs", changed, ours, 200, false, 1, true},
        {"Base64 wrapped in white space", changed,
         [&](const QByteArray &m) { return "\n  " + ours(m) + " \r\n"; }, 200, false, 1, true},
        {"every file equal", manifestOf(R"({"Resources/Assets.car": ")" + live + "\"}"), ours, 200, true, 0,
         true},
        {"key without a slash and an unknown folder",
         manifestOf(R"({"Assets.car": "00", "Elsewhere/Assets.car": "00", "Resources/Assets.car": ")" + live +
                    "\"}"),
         ours, 200, true, 0, true},
        {"a listed file missing in the host", manifestOf(R"({"MAGUIResources/gone.car": ")" + live + "\"}"),
         ours, 200, false, 1, true},
        {"upper-case digest", manifestOf(R"({"Resources/Assets.car": ")" + live.toUpper() + "\"}"), ours, 200,
         false, 1, true},
        {"files of the wrong shape", R"({"files": ["Resources/Assets.car"]})", ours, 200, true, 0, false},
        {"absolute path and parent components",
         manifestOf(R"({"Resources//etc/hostname": "00", "Resources/../../../outside.car": "00"})"), ours,
         200, true, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.manifest, c.sign(c.manifest), c.status);
        const std::optional<IntegrityResult> result = runCheck();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->ok, c.ok);
        EXPECT_EQ(result->mismatchCount, c.count);
        // The repair installs only against a manifest the check verified.
        EXPECT_EQ(result->files.has_value(), c.verified);
    }
}

TEST_F(DefaultIntegrityCheck, passesWithoutAsking_whenThereIsNoKeyOrNoHttpsServer)
{
    // "00" can't equal a SHA-256 digest of 64 hex digits, so this signed manifest would fail the
    // host if it were used. An ok result below means that no comparison took place.
    const QByteArray changed = manifestOf(R"({"Resources/Assets.car": "00"})");
    serve(changed, signedBy(key, changed));
    {
        SCOPED_TRACE("plain http server");
        EXPECT_TRUE(UserDefaults::standard().setObject(
            porting::integritykeys::kManifestServer,
            PlistValue(QString(server.baseUrl()).replace("https:", "http:"))));
        const std::optional<IntegrityResult> result = runCheck();
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->ok);
        // An ok result could also follow an error answer; the hit count shows that the server was
        // not asked for the manifest.
        EXPECT_EQ(server.hits(kManifestPath), 0);
    }
    {
        SCOPED_TRACE("no public key in the bundle");
        // Puts the https address back, which leaves the absent key as the one reason to pass.
        EXPECT_TRUE(UserDefaults::standard().setObject(porting::integritykeys::kManifestServer,
                                                       PlistValue(server.baseUrl())));
        QFile::remove(Bundle::main().pathForResource("public", "pem"));
        testing::internal::CaptureStdout();
        const std::optional<IntegrityResult> result = runCheck();
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->ok);
        EXPECT_NE(printed.find("❌ Failed to load PEM file"), std::string::npos);
    }
}

TEST(IntegrityUrls, areFormedFromTheServersAndTheVersion_andHttpsOnly)
{
    EXPECT_EQ(porting::manifestUrl("https://a.example", "10.8.1"),
              std::optional<QString>("https://a.example/manifests/Default-10.8.1.json"));
    EXPECT_EQ(porting::archiveUrl("https://b.example/x", "10.8.1"),
              std::optional<QString>("https://b.example/x/logic_10.8.1/"));
    EXPECT_FALSE(porting::manifestUrl("http://a.example", "10.8.1"));
    EXPECT_FALSE(porting::manifestUrl("https://a.example", ""));
    EXPECT_FALSE(porting::archiveUrl("", "10.8.1"));
}

} // namespace

namespace {

// The repair's download: streamed into the caches folder, refused past the size cap or on an error.
TEST_F(DefaultIntegrityCheck, downloadsTheArchiveIntoTheCaches_unlessItFailsOrPassesTheCap)
{
    // 307,203 bytes with a distinct tail, so a copy that lost its last piece doesn't compare
    // equal.
    const QByteArray archive = QByteArray(300 * 1024, 'z') + "end";
    server.setRoute("/logic_12.0.1/", {200, archive});
    server.setRoute("/missing/", {404, "<html>Not Found</html>"});
    struct Case
    {
        const char *name;
        QString path;
        qint64 cap;
        bool downloaded;
    };
    // The cap is inclusive: 307,203 bytes pass a cap of 307,203 and are refused at 307,202.
    const std::vector<Case> cases = {
        {"whole archive", "/logic_12.0.1/", archive.size(), true},
        {"one byte past the cap", "/logic_12.0.1/", archive.size() - 1, false},
        {"an error page", "/missing/", archive.size(), false},
    };
    const auto download = DefaultIntegrityRepair::platformServices().download;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The outer optional tells whether the callback has run, the inner one whether it brought
        // a file. With a single optional, a refused download would look like no answer yet.
        std::optional<std::optional<QString>> answer;
        download(server.baseUrl() + c.path, c.cap, [&](std::optional<QString> file) { answer = file; });
        const QDeadlineTimer guard(120 * 1000);
        while (!answer && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(answer.has_value());
        ASSERT_EQ(answer->has_value(), c.downloaded);
        if (*answer) {
            EXPECT_TRUE(answer->value().startsWith(standardpaths::caches() + "/"));
            QFile file(answer->value());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), archive);
            // Removed here so that the check below sees only what else the download left, hidden
            // partial files included.
            file.remove();
        }
        EXPECT_TRUE(QDir(standardpaths::caches()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

} // namespace
