/*
 * Fetches the manifest and then its signature, verifies the pair with the bundled key and has a
 * worker compare the host's files with the verified list. checkDefaultIntegrity builds the URL
 * from the current settings and the host's version and hands it to a Check, whose steps follow one
 * another as callbacks and end in answer(). A step that cannot go on answers with a default
 * IntegrityResult, which counts as passed. The repair uses the same settings and builds its
 * archive URL here too.
 */
#include "defaultintegrity.h"

#include "foundation/bundle.h"
#include "foundation/dispatch.h"
#include "foundation/userdefaults.h"
#include "network/boundedreply.h"
#include "portinglogging.h"
#include "utility.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <cstdio>

namespace porting {

namespace {

constexpr int kTransferTimeoutMs = 60 * 1000;
// Far above a real manifest (some 100,000 files at about 150 bytes each) and a signature (a few
// hundred bytes of Base64): a server streaming without end is cut off there.
constexpr qint64 kMaxManifestBytes = qint64(64) << 20;
// 64 << 20 is 67,108,864 bytes, over four times the 15,000,000 estimated above; 64 << 10 is
// 65,536.
constexpr qint64 kMaxSignatureBytes = qint64(64) << 10;

// Strict parsing refuses text that the tolerant mode would repair, such as a version with a space
// in it. The text comes back unchanged, and request() parses it again.
std::optional<QString> httpsUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return text;
}

// Always from the network, 60 s without progress at most, and never redirected away from https.
QNetworkRequest request(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    return request;
}

// One check: owns its network access and deletes itself when it has answered.
class Check final : public QObject
{
public:
    explicit Check(std::function<void(const IntegrityResult &)> done) : m_done(std::move(done)) {}

    void start(const QString &manifestUrl)
    {
        // Kept now, because the signature is requested only once the manifest has arrived.
        m_signatureUrl = manifestUrl + QLatin1String(".sig");
        network::collect(m_network.get(request(manifestUrl)), kMaxManifestBytes,
                         [this](QNetworkReply *reply, network::BoundedBody body) {
                             manifestFinished(reply, std::move(body));
                         });
    }

private:
    void manifestFinished(QNetworkReply *reply, network::BoundedBody body)
    {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Tested before the reply's error, so that the log names the size limit as the reason.
        if (body.tooLarge) {
            qCInfo(lcPorting) << "Default check: the manifest passed" << kMaxManifestBytes << "bytes, passed";
            return answer({});
        }
        // The status is 0 when no HTTP answer came at all.
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            qCInfo(lcPorting) << "Default check: no manifest (" << status << reply->errorString()
                              << "), passed";
            return answer({});
        }
        // The bytes stay exactly as received, since the signature is verified over them and not
        // over parsed content.
        m_manifest = std::move(body.data);
        if (m_manifest.isEmpty())
            return answer({});
        network::collect(m_network.get(request(m_signatureUrl)), kMaxSignatureBytes,
                         [this](QNetworkReply *signature, network::BoundedBody signatureBody) {
                             signatureFinished(signature, std::move(signatureBody));
                         });
    }

    void signatureFinished(QNetworkReply *reply, network::BoundedBody body)
    {
        reply->deleteLater();
        // The signature's body whatever its status: a wrong one simply does not verify, and one cut
        // off for its size is none.
        const QByteArray signature = body.tooLarge ? QByteArray() : body.data;
        const std::optional<QByteArray> key = loadPublicKey(QStringLiteral("public"));
        if (!key)
            return answer({});
        // The file list exists only if the signature fits the manifest, so nothing below works
        // with unverified entries.
        std::optional<ManifestFiles> files = verifiedManifestFiles(m_manifest, signature, *key);
        if (!files) {
            qCInfo(lcPorting) << "Default check: the manifest did not verify, passed";
            return answer({});
        }
        // The worker gets its own file list and only carries the QPointer along; the pointer is
        // tested back on the main thread, where this object is deleted.
        dispatch::globalAsync([self = QPointer<Check>(this), files = std::move(*files)] {
            const QStringList mismatches = Utility::sharedInstance().mismatchesAgainstManifest(files);
            dispatch::mainAsync([self, files, mismatches] {
                if (self)
                    self->answer({mismatches.isEmpty(), int(mismatches.size()), files});
            });
        });
    }

    // Each path through the check must end here exactly once: without it the object would leak and
    // the caller wait for good. Deletion is deferred because this can run inside a callback of
    // m_network's own reply.
    void answer(const IntegrityResult &result)
    {
        m_done(result);
        deleteLater();
    }

    std::function<void(const IntegrityResult &)> m_done;
    // Being a member, it is destroyed before the QObject base deletes its children, so having this
    // object as parent does not delete it twice.
    QNetworkAccessManager m_network{this};
    QString m_signatureUrl;
    QByteArray m_manifest;
};

} // namespace

void IntegritySettings::registerDefaults()
{
    // The entry cap is twice the estimate. The byte cap, 8 << 30, is 8,589,934,592; the cast to
    // qint64 comes before the shift because the result does not fit in 32 bits.
    UserDefaults::standard().registerDefaults({
        {QLatin1String(integritykeys::kManifestServer),
         PlistValue(QStringLiteral("https://resources.tintora.app"))},
        {QLatin1String(integritykeys::kArchiveServer),
         PlistValue(QStringLiteral("https://resources.tintora.app/archives"))},
        {QLatin1String(integritykeys::kSupportEmail), PlistValue(QStringLiteral("support@tintora.app"))},
        // A host's resources are some 100,000 files below 4 GiB; an archive past that is refused.
        {QLatin1String(integritykeys::kArchiveMaxEntries), PlistValue(qint64(200000))},
        {QLatin1String(integritykeys::kArchiveMaxBytes), PlistValue(qint64(8) << 30)},
    });
}

IntegritySettings IntegritySettings::current()
{
    // Registered on first use too, so every reader sees the built-in values; stored values win.
    registerDefaults();
    const UserDefaults &defaults = UserDefaults::standard();
    IntegritySettings settings;
    settings.manifestServer = defaults.string(QLatin1String(integritykeys::kManifestServer));
    settings.archiveServer = defaults.string(QLatin1String(integritykeys::kArchiveServer));
    settings.supportEmail = defaults.string(QLatin1String(integritykeys::kSupportEmail));
    settings.caps.maxEntries = defaults.integer(QLatin1String(integritykeys::kArchiveMaxEntries));
    settings.caps.maxBytes = defaults.integer(QLatin1String(integritykeys::kArchiveMaxBytes));
    return settings;
}

// The parts are joined as they stand: version 11.0.1 gives the base, then
// "/manifests/Default-11.0.1.json". An empty part is refused first, as the joined text could still
// be a valid URL.
std::optional<QString> manifestUrl(const QString &base, const QString &version)
{
    if (base.isEmpty() || version.isEmpty())
        return std::nullopt;
    return httpsUrl(base + QLatin1String("/manifests/Default-") + version + QLatin1String(".json"));
}

std::optional<QString> archiveUrl(const QString &base, const QString &version)
{
    if (base.isEmpty() || version.isEmpty())
        return std::nullopt;
    return httpsUrl(base + QLatin1String("/logic_") + version + QLatin1Char('/'));
}

std::optional<QByteArray> loadPublicKey(const QString &name)
{
    const QString path = Bundle::main().pathForResource(name, QStringLiteral("pem"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        std::fputs("❌ Failed to load PEM file\n", stdout);
        std::fflush(stdout);
        return std::nullopt;
    }
    // The content is not parsed here, so an empty file yields an empty array rather than none.
    return file.readAll();
}

void checkDefaultIntegrity(std::function<void(const IntegrityResult &)> done)
{
    const std::optional<QString> url = manifestUrl(IntegritySettings::current().manifestServer,
                                                   Utility::sharedInstance().getLogicProVersionStr());
    if (!url) {
        done({});
        return;
    }
    // Not held anywhere else: the check deletes itself in answer().
    auto *check = new Check(std::move(done));
    check->start(*url);
}

} // namespace porting
